import type { Page } from 'playwright-core';
import type { EditorSelection, NoteDocument } from '../../core/model/types';

// Probes of the editor interface harness page (editor-ui.html beside this file).

export interface UiState {
  doc: NoteDocument;
  selection: EditorSelection;
  highlight: { active: boolean; color: string };
}

/** Mounts a fresh editor on the document and waits until it is drawn and focused. */
export async function loadUi(page: Page, doc: NoteDocument, selection?: EditorSelection): Promise<void> {
  await page.evaluate(([json, sel]) => window.uiHarness.load(json as string, sel as EditorSelection | undefined), [
    JSON.stringify(doc),
    selection,
  ] as const);
  await page.waitForFunction(() => window.uiHarness.ready);
  await page.locator('[data-kov-editable="true"]').focus();
  await settle(page);
}

/** Waits for the next paint. */
export async function settle(page: Page): Promise<void> {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
}

/** The editor's document, selection and highlight mode after the page has painted. */
export async function uiState(page: Page): Promise<UiState> {
  await settle(page);
  return page.evaluate(() => JSON.parse(JSON.stringify(window.uiHarness.state())));
}

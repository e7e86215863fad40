import { expect } from 'vitest';
import type { Page } from 'playwright-core';
import { buildNoteContent } from '../../api/storage/note-envelope';
import { createBlock, createDocument } from '../../core/model/document';

/** A mood attached to a note saved by `saveNoteThroughApi`. */
export interface TestMood {
  readonly value: number;
  readonly label: string;
  readonly recordedAt: string;
  readonly activity: string;
}

/** `count` distinct words that begin with `stem`. */
export function words(count: number, stem: string): string {
  return Array.from({ length: count }, (_, index) => `${stem}${index}`).join(' ');
}

/**
 * Saves a one-paragraph note through the storage service with the page's
 * signed-in user, as the workspace's autosave does (dated `entryDate` when
 * given); expects a 200.
 */
export async function saveNoteThroughApi(page: Page, id: string, title: string, text: string, mood?: TestMood, entryDate?: string): Promise<void> {
  const doc = createDocument([createBlock('paragraph', [{ text, marks: [] }])], id);
  const moodEntry = mood && {
    value: mood.value,
    label: mood.label,
    currentActivities: [{ label: mood.activity, source: 'preset' }],
    plannedActivities: [],
    recordedAt: mood.recordedAt,
  };
  const body = JSON.stringify({ title, content: buildNoteContent(doc, [], moodEntry), ...(entryDate !== undefined ? { entryDate } : {}) });
  const status = await page.evaluate(
    async ({ id, body }) => {
      const tokens = JSON.parse(localStorage.getItem('kov.auth.tokens') ?? '{}') as { accessToken?: string };
      const answer = await fetch(`/api/notes/${encodeURIComponent(id)}`, {
        method: 'PUT',
        credentials: 'include',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${tokens.accessToken}` },
        body,
      });
      return answer.status;
    },
    { id, body },
  );
  expect(status).toBe(200);
}

// Shared set-up of the editor interface's tests: an editor on a document, with its bindings at hand.
import { render, type RenderResult } from '@testing-library/react';
import { StrictMode, type ReactNode } from 'react';
import type { Block, EditorStateBinding, HighlightModeBinding, NoteDocument } from '../core';
import { paragraph } from '../core/test-fixtures';
import { useKovEditor } from './context';
import { NoteEditorProvider, type NoteEditorProviderProps } from './content';

export { paragraph };

/** A block of any type with one run of text. */
export function blockOf(id: string, type: string, text: string, attrs: Record<string, unknown> = {}): Block {
  return paragraph(id, text, { type, attrs });
}

export function docOf(...blocks: Block[]): NoteDocument {
  return { id: 'doc', version: 1, blocks, crossBlockAnnotations: [] };
}

export interface RenderedEditor extends RenderResult {
  readonly state: EditorStateBinding;
  readonly highlight: HighlightModeBinding;
}

/** Renders `ui` inside a NoteEditorProvider on `doc` (in strict mode when asked) and hands back the bindings. */
export function renderEditor(
  doc: NoteDocument,
  ui: ReactNode,
  options: { strict?: boolean; provider?: Omit<NoteEditorProviderProps, 'initialDoc' | 'children'> } = {},
): RenderedEditor {
  const found: { state?: EditorStateBinding; highlight?: HighlightModeBinding } = {};
  function Capture() {
    const value = useKovEditor();
    found.state = value.state;
    found.highlight = value.highlight;
    return null;
  }
  const tree = (
    <NoteEditorProvider initialDoc={doc} {...options.provider}>
      <Capture />
      {ui}
    </NoteEditorProvider>
  );
  const result = render(options.strict ? <StrictMode>{tree}</StrictMode> : tree);
  return Object.assign(result, { state: found.state!, highlight: found.highlight! });
}

/** A caret or a range for `updateSelection`. */
export function selectionOf(anchorId: string, anchorOffset: number, headId = anchorId, headOffset = anchorOffset) {
  return {
    anchor: { blockId: anchorId, offset: anchorOffset },
    head: { blockId: headId, offset: headOffset },
    isCollapsed: anchorId === headId && anchorOffset === headOffset,
  };
}

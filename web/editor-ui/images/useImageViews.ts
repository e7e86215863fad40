import { useEffect } from 'react';
import { attachmentClient, type AttachmentWidth } from '../../api';
import type { Editor } from '../../core';
import { takeFiles, uploadsOf } from './imageFiles';
import { attachImageViews } from './imageViews';

/** The copy drawn at the text width: 640 on a phone, 1280 elsewhere. */
function textWidthCopy(): AttachmentWidth {
  return typeof window !== 'undefined' && window.innerWidth <= 640 ? 640 : 1280;
}

/**
 * The image blocks of an editable element, shown and uploaded: pictures
 * pasted or dropped on `surface` (which holds the editable element) are taken
 * before the engine's own paste sees them.
 */
export function useImageViews(surface: HTMLElement | null, editable: HTMLElement | null, editor: Editor): void {
  useEffect(() => {
    if (surface === null || editable === null) return;
    const uploads = uploadsOf(editor);
    const detach = attachImageViews(editable, {
      editor,
      uploads,
      pictureUrl: (id, width) => attachmentClient().objectUrl(id, width),
      width: textWidthCopy,
    });
    const onPaste = (event: ClipboardEvent) => {
      takeFiles(event, event.clipboardData, editor);
    };
    const onDragOver = (event: DragEvent) => {
      if (!event.dataTransfer?.types.includes('Files')) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
    };
    const onDrop = (event: DragEvent) => {
      takeFiles(event, event.dataTransfer, editor);
    };
    surface.addEventListener('paste', onPaste, true);
    surface.addEventListener('dragover', onDragOver, true);
    surface.addEventListener('drop', onDrop, true);
    return () => {
      detach();
      surface.removeEventListener('paste', onPaste, true);
      surface.removeEventListener('dragover', onDragOver, true);
      surface.removeEventListener('drop', onDrop, true);
    };
  }, [surface, editable, editor]);
}

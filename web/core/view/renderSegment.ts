import type { Mark } from '../model/types';
import { highlightFillStrong } from '../highlight/colors';
import type { EntityLinkRange } from './segments';

function markText(mark: Mark, name: string): string {
  const value = mark.attrs?.[name];
  return typeof value === 'string' ? value : '';
}

/**
 * One segment as a page node: a bare text node when it has no marks, no
 * highlight and no entity link, otherwise a `span`. The text always reaches the
 * page as text, never as markup.
 */
export function renderSegment(
  text: string,
  marks: readonly Mark[],
  color: string | null | undefined,
  entityLink: EntityLinkRange | null | undefined,
): Text | HTMLSpanElement {
  if (marks.length === 0 && !color && !entityLink) return document.createTextNode(text);
  const span = document.createElement('span');
  span.textContent = text;
  if (entityLink) {
    span.classList.add('kov-entity');
    span.setAttribute('data-entity-id', entityLink.entityId);
    span.setAttribute('data-entity-type', entityLink.entityType);
    span.setAttribute('data-annotation-id', entityLink.annotationId);
  }
  const decoration: string[] = [];
  for (const mark of marks) {
    switch (mark.type) {
      case 'bold':
        span.style.fontWeight = '700';
        break;
      case 'italic':
        span.style.fontStyle = 'italic';
        break;
      case 'code':
        span.classList.add('kov-inline-code');
        break;
      case 'underline':
        decoration.push('underline');
        break;
      case 'strikethrough':
        decoration.push('line-through');
        break;
      case 'noteLink':
        span.classList.add('kov-note-link');
        span.setAttribute('data-note-id', markText(mark, 'noteId'));
        span.setAttribute('data-note-title', markText(mark, 'noteTitle'));
        break;
    }
  }
  if (decoration.length > 0) span.style.textDecoration = decoration.join(' ');
  if (color) {
    span.classList.add('kov-highlight');
    span.style.backgroundColor = highlightFillStrong(color);
    span.style.borderRadius = '2px';
  }
  return span;
}

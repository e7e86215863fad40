import type { Block } from '../model/types';
import { renderBlockContent } from './renderBlockContent';

const SVG_NS = 'http://www.w3.org/2000/svg';

/** The content of an expanded checklist item: the check box button, then the item's text. */
export function renderTodoRow(block: Block): DocumentFragment {
  const checked = block.attrs.checked === true;
  const fragment = document.createDocumentFragment();

  const button = document.createElement('button');
  button.type = 'button';
  button.setAttribute('contenteditable', 'false');
  button.className = 'kov-todo-checkbox';
  button.setAttribute('data-block-id', block.id);
  button.setAttribute('aria-pressed', checked ? 'true' : 'false');
  button.setAttribute('aria-label', checked ? 'Вернуть пункт' : 'Закрыть пункт');

  const box = document.createElement('span');
  box.className = 'kov-todo-box';
  box.setAttribute('aria-hidden', 'true');
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 16 16');
  svg.setAttribute('focusable', 'false');
  svg.setAttribute('class', 'kov-todo-check');
  const path = document.createElementNS(SVG_NS, 'path');
  path.setAttribute('d', 'M3.4 8.2 6.5 11.2 12.8 4.8');
  path.setAttribute('fill', 'none');
  path.setAttribute('stroke', 'currentColor');
  path.setAttribute('stroke-width', '2.2');
  path.setAttribute('stroke-linecap', 'round');
  path.setAttribute('stroke-linejoin', 'round');
  svg.appendChild(path);
  box.appendChild(svg);
  button.appendChild(box);

  const content = document.createElement('span');
  content.className = checked ? 'kov-todo-content kov-todo-checked' : 'kov-todo-content';
  content.appendChild(renderBlockContent(block));

  fragment.append(button, content);
  return fragment;
}

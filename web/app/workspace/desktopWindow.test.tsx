import { render } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { createDocument } from '../../core';
import { DESKTOP_OPEN_EVENT } from '../../lib/desktop/bridge';
import { desktopTitleOf, useDesktopOpenEvent, useDesktopWindowTitle } from './desktopWindow';

afterEach(() => {
  vi.unstubAllGlobals();
  window.history.replaceState(null, '', '/');
});

function paragraph(text: string) {
  const document = createDocument();
  return { ...document, blocks: [{ ...document.blocks[0]!, content: [{ text, marks: [] }] }] };
}

describe('the desktop window', () => {
  test.each<[string, Parameters<typeof desktopTitleOf>[0], string]>([
    ['no open note', null, ''],
    ['a titled note', { title: '  Планы ', document: paragraph('текст') }, 'Планы'],
    ['a note titled by its first line', { title: '', document: paragraph('Утро  у моря') }, 'Утро у моря'],
    ['a blank note', { title: '', document: createDocument() }, 'Без названия'],
  ])('is titled for %s', (_, note, title) => {
    expect(desktopTitleOf(note)).toBe(title);
  });

  test('its title follows the open note and is dropped when the workspace goes', () => {
    const setTitle = vi.fn();
    vi.stubGlobal('__KOV_DESKTOP__', Object.freeze({ version: '0.1.0', setTitle }));
    function Title({ note }: { note: Parameters<typeof desktopTitleOf>[0] }) {
      useDesktopWindowTitle(note);
      return null;
    }
    const view = render(<Title note={{ title: '', document: paragraph('Первая') }} />);
    view.rerender(<Title note={{ title: '', document: paragraph('Первая') }} />);
    view.rerender(<Title note={{ title: 'Вторая', document: paragraph('Первая') }} />);
    view.unmount();
    expect(setTitle.mock.calls).toEqual([['Первая'], ['Вторая'], ['']]);
  });

  test('a clicked notification naming a note puts it in the address; one naming nothing changes nothing', () => {
    function Listener() {
      useDesktopOpenEvent();
      return null;
    }
    render(<Listener />);
    const visits: string[] = [];
    window.addEventListener('popstate', () => visits.push(window.location.search));
    window.history.replaceState(null, '', '/?view=list');
    window.dispatchEvent(new CustomEvent(DESKTOP_OPEN_EVENT, { detail: '' }));
    window.dispatchEvent(new CustomEvent(DESKTOP_OPEN_EVENT, { detail: 'note-abc12345' }));
    expect(visits).toEqual(['?view=list&noteId=note-abc12345']);
  });
});

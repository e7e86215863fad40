import { fireEvent, screen, within } from '@testing-library/react';
import type { ComponentProps } from 'react';
import { docOf, paragraph, renderEditor } from '../test-support';
import type { EditorEntityBinding, EditorMoodBinding } from './bindings';
import { EditorChromePartsContext, type AttachEntityPickerProps, type DockMoodControlProps } from './chromeParts';
import { EditorDockControls } from './EditorDockControls';
import { EditorShell } from './EditorShell';

const doc = docOf(paragraph('p1', 'Заметка о чтении'));

/** Stand-ins for the hosted views: a mood button and a picker that submits one entity. */
function MoodControl({ binding, variant }: DockMoodControlProps) {
  return <button type="button" data-variant={variant}>{`Настроение ${binding.noteId}`}</button>;
}
function EntityPicker({ onSubmit, onClose }: AttachEntityPickerProps) {
  return (
    <div role="dialog" aria-label="Сущность для заметки">
      <button type="button" onClick={() => onSubmit({ name: 'Дюна', type: 'book' })}>
        Добавить в заметку
      </button>
      <button type="button" onClick={onClose}>
        Закрыть
      </button>
    </div>
  );
}

function entityBinding(added: boolean): EditorEntityBinding {
  return {
    existingEntities: [],
    currentNoteEntities: [],
    entityCategories: [],
    entityNoteIds: new Map(),
    onAddEntity: vi.fn(() => added),
    onRemoveEntity: vi.fn(),
  };
}

const moodBinding: EditorMoodBinding = { noteId: 'note-1', mood: null, onSetMood: vi.fn() };

function renderShell(props: Partial<ComponentProps<typeof EditorShell>> = {}) {
  return renderEditor(
    doc,
    <EditorChromePartsContext.Provider value={{ MoodControl, EntityPicker }}>
      <EditorShell moodBinding={moodBinding} {...props} />
    </EditorChromePartsContext.Provider>,
  );
}

function openEditorMenu(container: HTMLElement) {
  fireEvent.contextMenu(container.querySelector('.kov-editable')!, { clientX: 20, clientY: 20 });
  return within(document.body).getByRole('menu');
}

describe('"Добавить сущность"', () => {
  test('is the first row of the editor menu and opens the entity picker; an added entity closes it', () => {
    const binding = entityBinding(true);
    const { container } = renderShell({ entityBinding: binding });
    const rows = within(openEditorMenu(container)).getAllByRole('menuitem');
    expect(rows[0]).toHaveTextContent('Добавить сущность');
    fireEvent.mouseDown(rows[0]!);
    fireEvent.click(screen.getByRole('button', { name: 'Добавить в заметку' }));
    expect(binding.onAddEntity).toHaveBeenCalledWith({ name: 'Дюна', type: 'book' });
    expect(screen.queryByRole('dialog', { name: 'Сущность для заметки' })).toBeNull();
  });

  test('an entity that was not added leaves the closing to the picker', () => {
    const { container } = renderShell({ entityBinding: entityBinding(false) });
    fireEvent.mouseDown(within(openEditorMenu(container)).getAllByRole('menuitem')[0]!);
    fireEvent.click(screen.getByRole('button', { name: 'Добавить в заметку' }));
    expect(screen.getByRole('dialog', { name: 'Сущность для заметки' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Закрыть' }));
    expect(screen.queryByRole('dialog', { name: 'Сущность для заметки' })).toBeNull();
  });

  test('without a binding the menu has no such row', () => {
    const { container } = renderShell();
    expect(within(openEditorMenu(container)).queryByRole('menuitem', { name: /Добавить сущность/ })).toBeNull();
  });
});

describe('the touch dock', () => {
  test('holds "Новая заметка", "Форматирование", the marker and the mood; "Форматирование" opens the sheet', () => {
    const onCreateNote = vi.fn();
    const { container } = renderShell({ touchLayout: true, onCreateNote });
    const dock = within(container.querySelector<HTMLElement>('[data-touch-dock]')!);
    fireEvent.click(dock.getByRole('button', { name: 'Новая заметка' }));
    expect(onCreateNote).toHaveBeenCalledTimes(1);
    expect(dock.getByRole('button', { name: 'Маркер' })).toBeInTheDocument();
    expect(dock.getByRole('button', { name: 'Настроение note-1' })).toHaveAttribute('data-variant', 'floating');
    fireEvent.click(dock.getByRole('button', { name: 'Форматирование' }));
    expect(screen.getByText('Оформление')).toBeInTheDocument();
  });

  test('leaves the mood out when asked, and is absent on desktop', () => {
    const touch = renderShell({ touchLayout: true, showMoodToolbarButton: false });
    expect(within(touch.container).queryByRole('button', { name: 'Настроение note-1' })).toBeNull();
    touch.unmount();
    const desktop = renderShell();
    expect(desktop.container.querySelector('[data-touch-dock]')).toBeNull();
  });
});

test('a controlled style sheet follows its owner and reports closing', () => {
  const onStyleSheetOpenChange = vi.fn();
  renderShell({ styleSheetOpen: true, onStyleSheetOpenChange });
  fireEvent.click(screen.getByRole('button', { name: 'Закрыть' }));
  expect(onStyleSheetOpenChange).toHaveBeenCalledWith(false);
  expect(screen.getByText('Оформление')).toBeInTheDocument();
});

test('on desktop the dock controls offer the format menu rather than the sheet', () => {
  const onOpenStyleSheet = vi.fn();
  renderEditor(
    doc,
    <EditorChromePartsContext.Provider value={{ MoodControl }}>
      <EditorDockControls touchLayout={false} variant="surface" moodBinding={moodBinding} onOpenStyleSheet={onOpenStyleSheet} />
    </EditorChromePartsContext.Provider>,
  );
  const format = screen.getByRole('button', { name: 'Форматирование' });
  expect(format).toHaveAttribute('aria-haspopup', 'menu');
  fireEvent.mouseDown(format);
  expect(onOpenStyleSheet).not.toHaveBeenCalled();
  expect(within(document.body).getByRole('menu')).toBeInTheDocument();
  expect(screen.getByRole('button', { name: 'Настроение note-1' })).toHaveAttribute('data-variant', 'surface');
});

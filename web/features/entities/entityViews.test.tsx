import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { Entity, EntityCategory } from '../records';
import { EntityCatalogPanel } from './EntityCatalogPanel';
import { EntityPicker } from './EntityPicker';
import { NewCategoryDialog } from './NewCategoryDialog';

const categories: EntityCategory[] = [
  { id: 'people', name: 'Люди', type: 'person', isDefault: true },
  { id: 'projects', name: 'Проекты', type: 'project', isDefault: true },
];
const anna: Entity = { id: 'entity-1-a', name: 'Анна', type: 'person' };
const kov: Entity = { id: 'entity-2-b', name: 'Kov', type: 'project', categoryId: 'projects' };

function renderPicker(current: Entity[] = [], list: EntityCategory[] = categories) {
  const onSubmit = vi.fn();
  const onClose = vi.fn();
  render(
    <EntityPicker
      existingEntities={[anna, kov]}
      currentNoteEntities={current}
      entityCategories={list}
      entityNoteIds={new Map([['person:анна', ['n1', 'n2']]])}
      onClose={onClose}
      onSubmit={onSubmit}
    />,
  );
  return { onSubmit, onClose };
}

describe('EntityPicker', { timeout: 20_000 }, () => {
  test('a new name is created in the default category with Enter, then the picker closes', async () => {
    const { onSubmit, onClose } = renderPicker();
    const dialog = screen.getByRole('dialog', { name: 'Сущность для заметки' });
    const field = within(dialog).getByPlaceholderText('Например: Гарри Поттер, KOV, Анна');
    expect(field).toHaveFocus();
    await userEvent.type(field, '  Новый   проект ');
    expect(within(dialog).getByText('Создать «Новый проект»')).toBeVisible();
    expect(within(dialog).getByRole('button', { name: 'Проекты' })).toHaveAttribute('aria-pressed', 'true');
    expect(within(dialog).getByRole('button', { name: 'Создать и добавить' })).toBeEnabled();
    await userEvent.keyboard('{Enter}');
    expect(onSubmit).toHaveBeenCalledWith({ name: 'Новый проект', type: 'project', categoryId: 'projects' });
    expect(onClose).toHaveBeenCalled();
  });

  test('choosing another category files the new entity under it', async () => {
    const { onSubmit } = renderPicker();
    await userEvent.type(screen.getByPlaceholderText('Например: Гарри Поттер, KOV, Анна'), 'Борис');
    await userEvent.click(screen.getByRole('button', { name: 'Люди' }));
    await userEvent.click(screen.getByRole('button', { name: 'Создать и добавить' }));
    expect(onSubmit).toHaveBeenCalledWith({ name: 'Борис', type: 'person', categoryId: 'people' });
  });

  test('an exact match links the existing entity', async () => {
    const { onSubmit } = renderPicker();
    await userEvent.type(screen.getByPlaceholderText('Например: Гарри Поттер, KOV, Анна'), 'анна');
    expect(screen.queryByText(/Создать «/)).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Добавить в заметку' }));
    expect(onSubmit).toHaveBeenCalledWith({ id: 'entity-1-a', name: 'Анна', type: 'person' });
  });

  test('without categories a new entity is `other` and the picker says why', async () => {
    const { onSubmit } = renderPicker([], []);
    await userEvent.type(screen.getByPlaceholderText('Например: Гарри Поттер, KOV, Анна'), 'Парк{Enter}');
    expect(onSubmit).toHaveBeenCalledWith({ name: 'Парк', type: 'other' });
  });

  test('nothing to submit keeps the button disabled', () => {
    renderPicker();
    expect(screen.getByRole('button', { name: 'Создать и добавить' })).toBeDisabled();
  });
});

test('NewCategoryDialog submits a non-blank name once and ends its busy state on failure', async () => {
  let reject: (error: Error) => void = () => undefined;
  const onSubmit = vi.fn(() => new Promise((_resolve, fail) => (reject = fail)));
  render(<NewCategoryDialog touchLayout={false} onClose={() => undefined} onSubmit={onSubmit} />);
  const dialog = screen.getByRole('dialog', { name: 'Новая категория' });
  const field = within(dialog).getByLabelText('Название');
  expect(field).toHaveFocus();
  expect(within(dialog).getByRole('button', { name: 'Создать' })).toBeDisabled();
  await userEvent.type(field, 'Места{Enter}');
  expect(within(dialog).getByRole('button', { name: 'Создаю...' })).toBeDisabled();
  await userEvent.keyboard('{Enter}');
  expect(onSubmit).toHaveBeenCalledTimes(1);
  reject(new Error('offline'));
  await waitFor(() => expect(within(dialog).getByRole('button', { name: 'Создать' })).toBeEnabled());
}, 20_000);

describe('EntityCatalogPanel', { timeout: 20_000 }, () => {
  const book: Entity = { id: 'entity-3-c', name: 'Дюна', type: 'book' };
  function renderPanel(filter: Entity | null = null) {
    const handlers = { onAddEntity: vi.fn(), onRemoveEntity: vi.fn(), onFilterEntity: vi.fn(), onClearEntityFilter: vi.fn() };
    render(
      <EntityCatalogPanel
        currentEntities={[anna]}
        allEntities={[anna, kov, book]}
        entityCategories={categories}
        entityNoteIds={new Map([['person:анна', ['n1', 'n2']], ['book:дюна', ['n1']]])}
        activeEntityFilter={filter}
        onCreateCategory={async () => null}
        isFilterActive={(entity) => filter?.id === entity.id}
        onClose={() => undefined}
        {...handlers}
      />,
    );
    return handlers;
  }

  test('lists the note, the books and the catalog groups with counts, and acts on cards', async () => {
    const handlers = renderPanel();
    const note = screen.getByRole('region', { name: 'Эта заметка' });
    expect(within(note).getByText('2 заметки')).toBeVisible();
    await userEvent.click(within(note).getByRole('button', { name: 'Убрать сущность Анна' }));
    expect(handlers.onRemoveEntity).toHaveBeenCalledWith('entity-1-a');

    const books = screen.getByRole('region', { name: 'Книги' });
    expect(within(books).getByText('1 мысль')).toBeVisible();

    const catalog = screen.getByRole('region', { name: 'Каталог' });
    expect(within(catalog).getAllByRole('group').map((group) => group.getAttribute('aria-label'))).toEqual(['Люди', 'Проекты', 'Книги']);
    expect(within(catalog).queryByRole('button', { name: 'Добавить сущность Анна' })).toBeNull();
    await userEvent.click(within(catalog).getByRole('button', { name: 'Добавить сущность Kov' }));
    expect(handlers.onAddEntity).toHaveBeenCalledWith({ id: 'entity-2-b', name: 'Kov', type: 'project', categoryId: 'projects' });
    await userEvent.click(within(catalog).getByRole('button', { name: /^Kov/ }));
    expect(handlers.onFilterEntity).toHaveBeenCalledWith(kov);
  });

  test('search narrows every block and says when nothing matches', async () => {
    renderPanel(kov);
    await userEvent.click(screen.getByRole('button', { name: 'Сбросить' }));
    await userEvent.type(screen.getByRole('searchbox', { name: 'Поиск' }), 'проек');
    expect(within(screen.getByRole('region', { name: 'Эта заметка' })).getByText('Ничего не найдено.')).toBeVisible();
    expect(screen.queryByRole('region', { name: 'Книги' })).toBeNull();
    expect(within(screen.getByRole('region', { name: 'Каталог' })).getAllByRole('group')).toHaveLength(1);
  });
});

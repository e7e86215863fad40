import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import type { BackendClient } from '../../api';
import type { Entity, EntityCategory } from '../records';
import { CATALOG_SAVE_ERROR, useEntityCatalog, type EntityCatalogOptions } from './useEntityCatalog';

type Answer<T> = T | Error;

/** A storage client whose reads and writes answer from queues (the last answer repeats). */
function fakeStorage(reads: { entities: Answer<Entity[]>[]; categories: Answer<EntityCategory[]>[] }, writes: Answer<null>[] = []) {
  const puts: Entity[][] = [];
  const categoryPuts: EntityCategory[][] = [];
  const take = <T,>(queue: Answer<T>[]): Promise<T> => {
    const answer = queue.length > 1 ? queue.shift()! : queue[0]!;
    return answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer);
  };
  const writeAnswer = () => (writes.length > 0 ? writes.shift()! : null);
  const client = {
    getEntities: () => take(reads.entities).then((list) => structuredClone(list)),
    getEntityCategories: () => take(reads.categories).then((list) => structuredClone(list)),
    putEntities: async (list: Entity[]) => {
      puts.push(list);
      await new Promise((resolve) => setTimeout(resolve, 5));
      const answer = writeAnswer();
      if (answer instanceof Error) throw answer;
      return list;
    },
    putEntityCategories: async (list: EntityCategory[]) => {
      categoryPuts.push(list);
      const answer = writeAnswer();
      if (answer instanceof Error) throw answer;
      return list;
    },
  };
  return { client: client as unknown as BackendClient, puts, categoryPuts };
}

function renderCatalog(client: BackendClient, noteEntities: Entity[] = []) {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false }, mutations: { retry: false } } });
  const note = { entities: noteEntities };
  const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={queryClient}>{children}</QueryClientProvider>;
  const options = (): EntityCatalogOptions => ({
    enabled: true,
    client,
    noteEntityLists: [{ id: 'note-1', entities: note.entities }],
    activeEntities: note.entities,
    updateActiveEntities: (update) => {
      note.entities = update(note.entities);
    },
  });
  const view = renderHook(() => useEntityCatalog(options()), { wrapper });
  return { ...view, queryClient, note };
}

const anna: Entity = { id: 'entity-1-a', name: 'Анна', type: 'person' };
const projects: EntityCategory = { id: 'projects', name: 'Проекты', type: 'project', isDefault: true };
const failure = () => new Error('offline');

describe('catalog writes', () => {
  test('an addition after a failed read sends nothing until a read succeeds, then the merged list', async () => {
    const storage = fakeStorage({ entities: [failure(), failure(), failure(), [anna]], categories: [[projects]] });
    const { result, queryClient, note } = renderCatalog(storage.client);
    await waitFor(() => expect(queryClient.getQueryState(['backend', 'entities'])?.status).toBe('error'));

    act(() => void result.current.addEntityLink({ name: '  Борис   Петров ', type: 'person' }));
    await waitFor(() => expect(result.current.catalogError).toBe(CATALOG_SAVE_ERROR));
    expect(storage.puts).toEqual([]);
    expect(note.entities.map((entity) => entity.name)).toEqual(['Борис Петров']);
    expect(result.current.entitiesCatalog.map((entity) => entity.name)).toEqual(['Борис Петров']);

    await act(() => queryClient.refetchQueries({ queryKey: ['backend', 'entities'] }));
    await waitFor(() => expect(storage.puts).toHaveLength(1));
    expect(storage.puts[0]!.map((entity) => entity.name)).toEqual(['Анна', 'Борис Петров']);
    await waitFor(() => expect(result.current.catalogError).toBeNull());
  });

  test('two quick additions are written one at a time, the last list holding both', async () => {
    const storage = fakeStorage({ entities: [[anna]], categories: [[projects]] });
    const { result } = renderCatalog(storage.client);
    await waitFor(() => expect(result.current.entitiesCatalog).toHaveLength(1));

    act(() => {
      result.current.addEntityLink({ name: 'Война и мир', type: 'book' });
      result.current.addEntityLink({ name: 'Kov', type: 'project', categoryId: 'projects' });
    });
    await waitFor(() => expect(result.current.entitiesCatalog).toHaveLength(3));
    await waitFor(() => expect(storage.puts.length).toBeGreaterThan(0));
    await new Promise((resolve) => setTimeout(resolve, 30));
    const last = storage.puts.at(-1)!.map((entity) => entity.name).sort();
    expect(last).toEqual(['Kov', 'Анна', 'Война и мир']);
    storage.puts.forEach((list, index) => expect(list.length).toBeGreaterThanOrEqual(storage.puts[index - 1]?.length ?? 0));
  });

  test('a failed write is retried after a fresh read; a second failure is reported and the entity stays', async () => {
    const storage = fakeStorage({ entities: [[anna]], categories: [[projects]] }, [failure(), failure(), null]);
    const { result, note } = renderCatalog(storage.client);
    await waitFor(() => expect(result.current.entitiesCatalog).toHaveLength(1));

    act(() => void result.current.addEntityLink({ name: 'Борис', type: 'person' }));
    await waitFor(() => expect(result.current.catalogError).toBe(CATALOG_SAVE_ERROR));
    expect(storage.puts).toHaveLength(2);
    expect(storage.puts[1]!.map((entity) => entity.name)).toEqual(['Анна', 'Борис']);
    expect(note.entities.map((entity) => entity.name)).toEqual(['Борис']);
    expect(result.current.entitiesCatalog.map((entity) => entity.name)).toEqual(['Анна', 'Борис']);
  });

  test('a write that fails once and then succeeds is not reported', async () => {
    const storage = fakeStorage({ entities: [[anna]], categories: [[projects]] }, [failure(), null]);
    const { result } = renderCatalog(storage.client);
    await waitFor(() => expect(result.current.entitiesCatalog).toHaveLength(1));
    act(() => void result.current.addEntityLink({ name: 'Борис', type: 'person' }));
    await waitFor(() => expect(storage.puts).toHaveLength(2));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(result.current.catalogError).toBeNull();
  });

  test('a category created before the categories were read never replaces the presets', async () => {
    const storage = fakeStorage({ entities: [[]], categories: [failure(), failure(), failure(), [projects]] });
    const { result, queryClient } = renderCatalog(storage.client);
    await waitFor(() => expect(queryClient.getQueryState(['backend', 'entity-categories'])?.status).toBe('error'));

    let created: EntityCategory | null = null;
    await act(async () => {
      created = await result.current.createEntityCategory(' Места ');
    });
    expect(created).toMatchObject({ name: 'Места', type: 'other', isDefault: false });
    expect(storage.categoryPuts).toEqual([]);

    await act(() => queryClient.refetchQueries({ queryKey: ['backend', 'entity-categories'] }));
    await waitFor(() => expect(storage.categoryPuts).toHaveLength(1));
    expect(storage.categoryPuts[0]!.map((category) => category.id)).toEqual(['projects', created!.id]);
  });
});

describe('linking entities to the open note', () => {
  test('the same name with other spacing and case finds the catalog entity once', async () => {
    const storage = fakeStorage({ entities: [[anna]], categories: [[projects]] });
    const { result, note } = renderCatalog(storage.client);
    await waitFor(() => expect(result.current.entitiesCatalog).toHaveLength(1));
    let first: Entity | null = null;
    let second: Entity | null = null;
    act(() => {
      first = result.current.addEntityLink({ name: '  анна ', type: 'person' });
      second = result.current.addEntityLink({ name: 'АННА', type: 'person' });
    });
    expect(first).toEqual(anna);
    expect(second).toEqual(first);
    expect(note.entities).toEqual([anna]);
    expect(storage.puts).toEqual([]);
  });

  test.each([
    ['a blank name', { name: '   ', type: 'person' as const }, null],
    ['a note link keeps the note id and is never written', { name: 'Дневник', type: 'note' as const, id: 'note-abc' }, 'note-abc'],
  ])('%s', async (_case, input, id) => {
    const storage = fakeStorage({ entities: [[]], categories: [[projects]] });
    const { result } = renderCatalog(storage.client);
    await waitFor(() => expect(result.current.entitiesCatalog).toEqual([]));
    let linked: Entity | null = null;
    act(() => {
      linked = result.current.addEntityLink(input);
    });
    expect((linked as Entity | null)?.id ?? null).toBe(id);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(storage.puts).toEqual([]);
  });

  test('the same name in another category is another entity; removal drops every entity of that key', async () => {
    const storage = fakeStorage({ entities: [[]], categories: [[projects]] });
    const duplicate: Entity = { id: 'x-2', name: 'kov', type: 'project', categoryId: 'projects' };
    const { result, note } = renderCatalog(storage.client, [duplicate]);
    act(() => {
      result.current.addEntityLink({ name: 'Kov', type: 'project', categoryId: 'projects' });
      result.current.addEntityLink({ name: 'Kov', type: 'book' });
    });
    expect(note.entities.map((entity) => `${entity.type}:${entity.categoryId ?? ''}`)).toEqual(['project:projects', 'book:']);
    note.entities = [...note.entities, { id: 'x-3', name: 'KOV', type: 'project', categoryId: 'projects' }];
    act(() => result.current.removeEntityLink('x-2'));
    expect(note.entities.map((entity) => entity.type)).toEqual(['book']);
  });

  test('creating a category named like an existing one in another case returns the existing one', async () => {
    const storage = fakeStorage({ entities: [[]], categories: [[projects]] });
    const { result } = renderCatalog(storage.client);
    await waitFor(() => expect(result.current.entityCategories).toHaveLength(1));
    await expect(result.current.createEntityCategory('проекты')).resolves.toBe(result.current.entityCategories[0]);
    expect(storage.categoryPuts).toEqual([]);
  });
});

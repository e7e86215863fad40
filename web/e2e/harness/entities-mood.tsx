// A small stand-in workspace for the entity and mood views: two notes kept in
// page state, the real catalog hook and views, and the storage client of a
// kov-server given in the address (`?gateway=...&token=...`); a mood is
// saved with its note so that the service counts the activities' use.
import '../../styles/index.css';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { StrictMode, useCallback, useMemo, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { BackendClient, buildNoteContent } from '../../api';
import { createDocument } from '../../core';
import { EntityCatalogPanel, EntityChip, useEntityCatalog } from '../../features/entities';
import { MoodButton, MoodGlyph, MoodTracker } from '../../features/mood';
import { entityKey, nearestMoodLevel, normaliseMood, type Entity, type MoodEntry } from '../../features/records';

interface HarnessNote {
  id: string;
  title: string;
  entities: Entity[];
  mood: MoodEntry | null;
}

const params = new URLSearchParams(location.search);
const token = params.get('token') ?? '';
const client = new BackendClient(`${params.get('gateway') ?? ''}/api`, (input, init = {}) => {
  const headers = new Headers(init.headers);
  headers.set('Authorization', `Bearer ${token}`);
  return fetch(input, { ...init, headers });
});

function Harness() {
  const [notes, setNotes] = useState<HarnessNote[]>([
    { id: 'note-aaaa0001', title: 'Первая заметка', entities: [], mood: null },
    { id: 'note-bbbb0002', title: 'Вторая заметка', entities: [], mood: null },
  ]);
  const [activeId, setActiveId] = useState('note-aaaa0001');
  const [filter, setFilter] = useState<Entity | null>(null);
  const [trackerOpen, setTrackerOpen] = useState(false);
  const active = notes.find((note) => note.id === activeId)!;

  const updateActiveEntities = useCallback(
    (update: (current: readonly Entity[]) => Entity[]) =>
      setNotes((list) => list.map((note) => (note.id === activeId ? { ...note, entities: update(note.entities) } : note))),
    [activeId],
  );
  const noteEntityLists = useMemo(() => notes.map(({ id, entities }) => ({ id, entities })), [notes]);
  const catalog = useEntityCatalog({ enabled: true, noteEntityLists, activeEntities: active.entities, updateActiveEntities, client });
  const isFilterActive = (entity: Entity) => filter !== null && entityKey(filter) === entityKey(entity);
  const shown = filter === null ? notes : notes.filter((note) => note.entities.some((entity) => entityKey(entity) === entityKey(filter)));
  // Saving the note with its mood lets the service count how often each activity is used.
  const setMood = (mood: MoodEntry | null) => {
    const entry = normaliseMood(mood);
    setNotes((list) => list.map((note) => (note.id === activeId ? { ...note, mood: entry } : note)));
    void client.putNote(active.id, { title: active.title, content: buildNoteContent(createDocument(), active.entities, entry) });
  };

  return (
    <div className="flex h-dvh gap-4 p-4">
      <aside className="h-full w-80 shrink-0 rounded-[14px] border border-border-dim bg-paper">
        <EntityCatalogPanel
          currentEntities={active.entities}
          allEntities={catalog.allKnownEntities}
          entityCategories={catalog.entityCategories}
          entityNoteIds={catalog.entityNoteIds}
          activeEntityFilter={filter}
          onAddEntity={catalog.addEntityLink}
          onRemoveEntity={catalog.removeEntityLink}
          onCreateCategory={catalog.createEntityCategory}
          onFilterEntity={setFilter}
          onClearEntityFilter={() => setFilter(null)}
          isFilterActive={isFilterActive}
          onClose={() => undefined}
        />
      </aside>
      <section className="flex w-96 flex-col gap-3" aria-label="Заметки">
        {catalog.catalogError && <p role="alert">{catalog.catalogError}</p>}
        {shown.map((note) => {
          const level = note.mood ? nearestMoodLevel(note.mood.value) : null;
          return (
            <article key={note.id} data-note-card={note.id} className="kov-entity-section flex flex-col gap-2">
              <div className="flex items-center justify-between">
                <button type="button" className="font-display font-semibold text-ink-strong" onClick={() => setActiveId(note.id)}>
                  {note.title}
                  {note.id === activeId ? ' •' : ''}
                </button>
                {level && (
                  <span style={{ color: level.accent }}>
                    <MoodGlyph label={level.label} size="sm" active title={`Настроение: ${level.title}`} />
                  </span>
                )}
              </div>
              <div className="flex flex-wrap gap-1.5">
                {note.entities.map((entity) => (
                  <EntityChip
                    key={entity.id}
                    entity={entity}
                    active={isFilterActive(entity)}
                    onClick={() => setFilter(isFilterActive(entity) ? null : entity)}
                  />
                ))}
              </div>
            </article>
          );
        })}
        <div>
          <MoodButton mood={active.mood} onOpen={() => setTrackerOpen(true)} />
        </div>
      </section>
      {trackerOpen && (
        <MoodTracker key={activeId} initial={active.mood} onClose={() => setTrackerOpen(false)} onSave={setMood} client={client} />
      )}
    </div>
  );
}

const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false, refetchOnWindowFocus: false } } });
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <QueryClientProvider client={queryClient}>
      <Harness />
    </QueryClientProvider>
  </StrictMode>,
);

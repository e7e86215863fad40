// A small host for the AI views, for the browser tests: a stored note open in
// a real editor surface with autosave, the details panel behind "Детали
// заметки" and the note-link suggester, all against a real kov-server whose
// origin comes in the `gateway` query parameter. The page signs its requests
// with the tokens the test puts into this origin's browser storage.
import '../../styles/index.css';
import { StrictMode, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { EditorStateBinding } from '../../core/editor/EditorStateBinding';
import type { NoteDocument } from '../../core/model/types';
import { defaultEditorPlugins } from '../../core/plugins/defaults';
import { mountEditorView } from '../../core/view/mountEditorView';
import { BackendClient, blankNote, buildNoteContent, noteFromWire, titleForSave, type ActiveNote, type NoteSummary } from '../../api';
import type { EntityLinkInput } from '../../features/entities';
import { entityKey, sortEntities, type Entity } from '../../features/records';
import {
  AiClient,
  AiClientProvider,
  linkedNoteEntityIds,
  NoteDetailsPanel,
  NoteLinkSuggester,
  NoteLinkSuggestionPopup,
  useNoteAi,
} from '../../features/ai';

const gateway = new URLSearchParams(location.search).get('gateway') ?? '';
const backend = new BackendClient(`${gateway}/api`);
const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false, refetchOnWindowFocus: false } } });

function HarnessEditor({ initialDoc, onChange }: { initialDoc: NoteDocument; onChange: (doc: NoteDocument) => void }) {
  const host = useRef<HTMLDivElement>(null);
  const changed = useRef(onChange);
  changed.current = onChange;
  useEffect(() => {
    // Each mount draws into an element of its own, so a remount starts from a clean surface.
    const element = document.createElement('div');
    element.className = 'kov-editable';
    element.dataset.kovEditable = 'true';
    Object.assign(element.style, { minHeight: '240px', padding: '24px', border: '1px solid #ddd' });
    host.current!.append(element);
    const binding = new EditorStateBinding({ initialDoc, plugins: defaultEditorPlugins() });
    const mounted = mountEditorView(element, binding.editor, { binding });
    const stop = binding.editor.onDocChanged(() => changed.current(binding.editor.doc));
    mounted.render();
    return () => {
      stop();
      mounted.destroy();
      binding.destroy();
      element.remove();
    };
    // The editor starts from the note's document once; the key remounts it for another note.
  }, []);
  return <div ref={host} />;
}

function snapshot(note: ActiveNote): string {
  return JSON.stringify({ title: note.title.trim(), document: note.document, entities: sortEntities(note.entities) });
}

/** Just enough of the notes workspace for the AI views: open, edit, autosave, link entities. */
function useHarnessWorkspace() {
  const [notes, setNotes] = useState<NoteSummary[]>([]);
  const [active, setActive] = useState<ActiveNote | null>(null);
  const [saved, setSaved] = useState<{ snapshot: string | null; version?: number; at: string | null }>({ snapshot: null, at: null });
  const [connected, setConnected] = useState(false);
  const latest = useRef({ active, saved });
  latest.current = { active, saved };
  const saving = useRef(false);

  const refreshNotes = useCallback(async () => setNotes((await backend.listNotesPage({ limit: 50 })).notes), []);
  useEffect(() => {
    void backend.getSession().then((session) => setConnected(session.authenticated === true));
    void refreshNotes();
  }, [refreshNotes]);

  const openNote = useCallback(async (id: string) => {
    const note = noteFromWire(await backend.getNote(id));
    setActive(note);
    setSaved({ snapshot: snapshot(note), version: note.version, at: note.updatedAt ?? null });
  }, []);

  const createNote = useCallback(() => {
    setActive(blankNote());
    setSaved({ snapshot: null, at: null });
  }, []);

  const saveActiveNote = useCallback(async () => {
    const { active: note, saved: last } = latest.current;
    if (note === null || saving.current) return;
    saving.current = true;
    try {
      const entities = sortEntities(note.entities);
      const stored = await backend.putNote(note.id, {
        title: titleForSave(note.title, note.document),
        content: buildNoteContent(note.document, entities),
        ...(last.version !== undefined ? { version: last.version } : {}),
      });
      setActive((current) => (current?.id === note.id ? { ...current, isNew: false, version: stored.version, updatedAt: stored.updatedAt } : current));
      setSaved({ snapshot: snapshot(note), version: stored.version, at: stored.updatedAt });
      await refreshNotes();
    } finally {
      saving.current = false;
    }
  }, [refreshNotes]);

  const isDirty = active !== null && (saved.snapshot === null || saved.snapshot !== snapshot(active));
  const hasContent = active !== null && (titleForSave(active.title, active.document) !== 'Без названия' || active.entities.length > 0);
  useEffect(() => {
    if (!isDirty || !connected || !hasContent) return;
    const timer = setTimeout(() => void saveActiveNote(), 600);
    return () => clearTimeout(timer);
  }, [active, isDirty, connected, hasContent, saveActiveNote]);

  const addEntityLink = useCallback((input: EntityLinkInput): Entity | null => {
    const name = input.name.trim().replace(/\s+/g, ' ');
    if (name === '' || latest.current.active === null) return null;
    const entity: Entity = { id: input.type === 'note' && input.id ? input.id : `entity-${Date.now()}`, name, type: input.type };
    setActive((current) =>
      current === null || current.entities.some((e) => entityKey(e) === entityKey(entity)) ? current : { ...current, entities: sortEntities([...current.entities, entity]) },
    );
    return entity;
  }, []);

  return { notes, active, setActive, lastSavedAt: saved.at, connected, isDirty, openNote, createNote, saveActiveNote, addEntityLink };
}

function Harness() {
  const workspace = useHarnessWorkspace();
  const { active, setActive } = workspace;
  const ai = useNoteAi({
    activeNote: active,
    connected: workspace.connected,
    isDirty: workspace.isDirty,
    saveActiveNote: workspace.saveActiveNote,
    addEntityLink: workspace.addEntityLink,
  });
  const linkedIds = useMemo(() => linkedNoteEntityIds(active?.entities ?? []), [active?.entities]);
  const suggestion = NoteLinkSuggester({
    activeNoteId: active?.id ?? null,
    document: active?.document ?? null,
    isNew: active?.isNew ?? true,
    alreadyLinkedNoteIds: linkedIds,
    suppressedNoteIds: ai.relatedNoteIds,
    enabled: active !== null && workspace.connected && !ai.detailsOpen,
    onLink: ai.linkRelatedNote,
  });

  useEffect(() => {
    Object.assign(window, { aiHarness: { active: () => active, lastSavedAt: () => workspace.lastSavedAt, dirty: () => workspace.isDirty } });
  });

  return (
    <main style={{ padding: 24, maxWidth: 760, fontFamily: 'sans-serif' }} data-connected={workspace.connected}>
      <nav style={{ display: 'flex', gap: 8, flexWrap: 'wrap', marginBottom: 12 }}>
        <button type="button" onClick={workspace.createNote}>
          Новая заметка
        </button>
        {workspace.notes.map((note) => (
          <button key={note.id} type="button" aria-label={`Открыть ${note.title}`} onClick={() => void workspace.openNote(note.id)}>
            {note.title}
          </button>
        ))}
      </nav>
      {active && (
        <>
          <header style={{ display: 'flex', gap: 8, marginBottom: 8 }}>
            <button type="button" aria-label="Детали заметки" title="Детали заметки" onClick={ai.openNoteDetails}>
              ⋯
            </button>
            <span data-testid="entities">{active.entities.map((e) => `${e.type}:${e.name}`).join(', ')}</span>
          </header>
          <input
            aria-label="Название"
            placeholder="Название"
            value={active.title}
            onChange={(event) => setActive({ ...active, title: event.target.value })}
            style={{ fontSize: 24, marginBottom: 8, width: '100%' }}
          />
          <HarnessEditor key={active.id} initialDoc={active.document} onChange={(doc) => setActive((note) => (note ? { ...note, document: doc } : note))} />
          <NoteDetailsPanel
            open={ai.detailsOpen}
            noteId={active.id}
            updatedAt={workspace.lastSavedAt}
            document={active.document}
            entities={active.entities}
            sessionStartedAt={ai.sessionStartedAt}
            isDraft={active.isNew}
            deleting={false}
            aiInsightsRequested={ai.aiInsightsRequested}
            aiLoading={ai.aiLoading}
            aiError={ai.aiError}
            aiAnalysis={ai.aiAnalysis}
            aiRelatedNotes={ai.aiRelatedNotes}
            touchLayout={false}
            onClose={ai.closeNoteDetails}
            onOpenEntities={ai.closeNoteDetails}
            onAddEntityLink={workspace.addEntityLink}
            onNavigateToNote={(id) => {
              ai.closeNoteDetails();
              void workspace.openNote(id);
            }}
            onAddAiRelatedNote={(match) => void ai.linkRelatedNote(match)}
            onDelete={ai.closeNoteDetails}
          />
        </>
      )}
      {suggestion && (
        <NoteLinkSuggestionPopup
          match={suggestion.match}
          anchorRect={suggestion.anchorRect}
          onOpen={(id) => void workspace.openNote(id)}
          onLink={suggestion.onLink}
          onDismiss={suggestion.dismiss}
        />
      )}
    </main>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <QueryClientProvider client={queryClient}>
      <AiClientProvider client={new AiClient(gateway)}>
        <Harness />
      </AiClientProvider>
    </QueryClientProvider>
  </StrictMode>,
);

import { useCallback, useLayoutEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { fetchNoteDetail } from '../../api';
import { EditorChromePartsContext, EditorDockControls, NoteEditor, useEditorWidthSetting } from '../../editor-ui/chrome';
import { useChrome } from '../../editor-ui/context';
import { linkedNoteEntityIds, NoteDetailsPanel, NoteLinkSuggester, NoteLinkSuggestionPopup, useNoteAi } from '../../features/ai';
import type { EntityLinkInput } from '../../features/entities';
import { EntityPicker } from '../../features/entities';
import { HistoryPanel } from '../../features/history';
import { TitleInput } from '../notes-list/TitleInput';
import { cx } from '../shared';
import { useNotesWorkspaceSelector } from '../workspace/controllerStore';
import { InterfaceSettingsMenu } from '../workspace/InterfaceSettingsMenu';
import { useInterfaceFlags } from '../workspace/useInterfaceFlags';
import { workspaceChromeParts } from './chromeParts';
import { NewNoteMenu } from './NewNoteMenu';
import { NoteHeader } from './NoteHeader';
import { resolveNotePreview, type NotePreviewSources } from './notePreview';
import { useRevisionRestore } from './revisionRestore';

/** The layout choices of the workspace's editor, shared with its skeleton. */
export interface EditorLayout {
  readonly touch: boolean;
  readonly immersiveChrome: boolean;
  readonly headerInSurface: boolean;
  readonly roundedSurface: boolean;
}

/** Immersive chrome on touch or in immersive mode; the header in the surface by its flag; rounding only off touch. */
export function editorLayout(touch: boolean, immersive: boolean, flags: { editorHeaderInSurface: boolean; editorRoundedSurface: boolean }): EditorLayout {
  const immersiveChrome = touch || immersive;
  return {
    touch,
    immersiveChrome,
    headerInSurface: immersiveChrome && flags.editorHeaderInSurface,
    roundedSurface: !touch && flags.editorRoundedSurface,
  };
}

/**
 * The editor of the open note as the workspace shows it: the header (in the
 * surface or above it), the title field, the editor rebuilt only when the
 * note's editor instance changes, the width binding, and beside it the note
 * details with the AI state, the entity picker, the note-link suggestion and
 * the interface settings opened by a right click beside the text.
 */
export function WorkspaceEditorView() {
  const { chromeMode, immersive } = useChrome();
  const state = useNotesWorkspaceSelector((controller) => ({
    note: controller.workspace.activeNote,
    notes: controller.workspace.notes,
    editorKey: controller.workspace.editorInstanceKey,
    touch: controller.touchLayout,
    connected: controller.workspace.session.status === 'connected',
    isDirty: controller.workspace.isDirty,
    lastSavedAt: controller.workspace.lastSavedAt,
    deleting: controller.workspace.deletingNoteId !== null && controller.workspace.deletingNoteId === controller.workspace.activeNote?.id,
    saveActiveNote: controller.workspace.saveActiveNote,
    updateDocument: controller.workspace.updateDocument,
    updateTitle: controller.workspace.updateTitle,
    searchNotes: controller.workspace.searchNotes,
    createLinkedNote: controller.workspace.createLinkedNote,
    addEntityLink: controller.workspace.addEntityLink,
    entityBinding: controller.editorEntityBinding,
    moodBinding: controller.editorMoodBinding,
    focusPanelsEnabled: controller.editorFocusPreference.enabled,
    handleCreateNote: controller.handleCreateNote,
    handleOpenToday: controller.handleOpenToday,
    handleCreateFromTemplate: controller.handleCreateFromTemplate,
    handleSelectNote: controller.handleSelectNote,
    handleNavigateFromEditor: controller.handleNavigateFromEditor,
    handleDeleteNoteFromList: controller.handleDeleteNoteFromList,
  }));
  const { note, touch } = state;
  const flags = useInterfaceFlags();
  const layout = editorLayout(touch, immersive, flags.values);
  const width = useEditorWidthSetting(!touch);
  const queryClient = useQueryClient();

  const [entityPickerOpen, setEntityPickerOpen] = useState(false);
  const [historyOpen, setHistoryOpen] = useState(false);
  const restoreRevision = useRevisionRestore();
  const [styleSheetOpen, setStyleSheetOpen] = useState(false);
  const [outerMenu, setOuterMenu] = useState<{ x: number; y: number } | null>(null);
  const noteId = note?.id ?? null;
  const [shownNoteId, setShownNoteId] = useState(noteId);
  if (shownNoteId !== noteId) {
    setShownNoteId(noteId);
    setStyleSheetOpen(false);
    setHistoryOpen(false);
  }

  const ai = useNoteAi({
    activeNote: note,
    connected: state.connected,
    isDirty: state.isDirty,
    saveActiveNote: state.saveActiveNote,
    addEntityLink: state.addEntityLink,
  });
  const entities = note?.entities;
  const linkedIds = useMemo(() => linkedNoteEntityIds(entities ?? []), [entities]);
  const suggestion = NoteLinkSuggester({
    activeNoteId: noteId,
    document: note?.document ?? null,
    isNew: note?.isNew ?? true,
    alreadyLinkedNoteIds: linkedIds,
    suppressedNoteIds: ai.relatedNoteIds,
    enabled: note !== null && state.connected && !entityPickerOpen && !ai.detailsOpen && !styleSheetOpen && !historyOpen && outerMenu === null,
    onLink: ai.linkRelatedNote,
  });

  // The preview resolver keeps one identity and reads the notes as they are now.
  const previewSources = useRef<NotePreviewSources>({ activeNote: note, notes: state.notes, fetchNote: (id) => fetchNoteDetail(queryClient, id) });
  useLayoutEffect(() => {
    previewSources.current = { activeNote: note, notes: state.notes, fetchNote: (id) => fetchNoteDetail(queryClient, id) };
  });
  const notePreview = useCallback((id: string) => resolveNotePreview(id, previewSources.current), []);

  // The editor starts from the document the note had when its editor instance began.
  const editorKey = state.editorKey ?? noteId;
  const [initial, setInitial] = useState({ key: editorKey, doc: note?.document });
  let initialDoc = initial.doc;
  if (initial.key !== editorKey) {
    setInitial({ key: editorKey, doc: note?.document });
    initialDoc = note?.document;
  }

  const openEntityPicker = useCallback(() => setEntityPickerOpen(true), []);
  const closeEntityPicker = useCallback(() => setEntityPickerOpen(false), []);
  const openStyleSheet = useCallback(() => setStyleSheetOpen(true), []);
  const openHistory = useCallback(() => setHistoryOpen(true), []);
  const closeHistory = useCallback(() => setHistoryOpen(false), []);
  const onOuterContextMenu = useCallback((event: MouseEvent<HTMLElement>) => {
    event.preventDefault();
    event.stopPropagation();
    setOuterMenu({ x: event.clientX, y: event.clientY });
  }, []);
  const closeOuterMenu = useCallback(() => setOuterMenu(null), []);

  const { moodBinding, handleCreateNote, handleOpenToday, handleCreateFromTemplate, connected } = state;
  const noteRef = useRef(note);
  noteRef.current = note;
  const currentDocument = useCallback(() => noteRef.current?.document ?? null, []);
  const header = useMemo(
    () => (
      <NoteHeader
        immersiveChrome={layout.immersiveChrome}
        inSurface={layout.headerInSurface}
        onOpenEntities={openEntityPicker}
        onOpenMetadata={ai.openNoteDetails}
        onOpenHistory={openHistory}
        editorControlsSlot={
          touch ? undefined : (
            <EditorDockControls
              touchLayout={false}
              moodBinding={moodBinding}
              onCreateNote={handleCreateNote}
              onOpenToday={handleOpenToday}
              newNoteSlot={
                <NewNoteMenu
                  variant={layout.headerInSurface ? 'surface' : 'floating'}
                  enabled={connected}
                  currentDocument={currentDocument}
                  onCreateBlank={handleCreateNote}
                  onCreateFromTemplate={handleCreateFromTemplate}
                />
              }
              onOpenStyleSheet={openStyleSheet}
              highlightPlacement="below"
              variant={layout.headerInSurface ? 'surface' : 'floating'}
            />
          )
        }
      />
    ),
    [layout.immersiveChrome, layout.headerInSurface, openEntityPicker, ai.openNoteDetails, openHistory, touch, moodBinding, handleCreateNote, handleOpenToday, handleCreateFromTemplate, connected, currentDocument, openStyleSheet],
  );

  const title = note?.title ?? '';
  const { updateTitle } = state;
  const titleField = useMemo(
    () => <TitleInput value={title} onChange={updateTitle} placeholder="Название" className={cx('kov-title-field', touch && 'kov-title-field-touch')} />,
    [title, updateTitle, touch],
  );

  if (note === null) return null;

  const { entityBinding, addEntityLink } = state;
  const submitEntity = (input: EntityLinkInput) => {
    addEntityLink(input);
    closeEntityPicker();
  };

  return (
    <EditorChromePartsContext.Provider value={workspaceChromeParts}>
      <NoteEditor
        key={editorKey}
        initialDoc={initialDoc}
        onDocumentChange={state.updateDocument}
        noteSearch={state.searchNotes}
        createLinkedNote={state.createLinkedNote}
        noteLinkTitle="Ссылка на заметку"
        notePreview={notePreview}
        onNoteNavigate={state.handleNavigateFromEditor}
        chromeSlot={layout.headerInSurface ? undefined : header}
        pinnedHeaderSlot={layout.headerInSurface ? header : undefined}
        placeholder="Начните писать…"
        titleSlot={titleField}
        entityBinding={entityBinding}
        moodBinding={moodBinding}
        styleSheetOpen={styleSheetOpen}
        onStyleSheetOpenChange={setStyleSheetOpen}
        contentWidthPx={width.contentWidthPx}
        enableWidthResize={width.enabled}
        onContentWidthChange={width.onChange}
        onContentWidthCommit={width.onCommit}
        focusPanelsEnabled={state.focusPanelsEnabled}
        roundedSurface={layout.roundedSurface}
        onOuterContextMenu={onOuterContextMenu}
        chromeMode={chromeMode}
        touchLayout={layout.immersiveChrome ? touch : undefined}
        onCreateNote={layout.immersiveChrome ? handleCreateNote : undefined}
        shellClassName={
          layout.immersiveChrome ? cx('kov-workspace-editor-shell', layout.roundedSurface ? 'rounded-[var(--app-radius)]' : 'rounded-none') : undefined
        }
        surfaceClassName={layout.immersiveChrome ? (touch ? 'kov-editor-touch-surface' : 'kov-editor-compact-vertical') : undefined}
      />
      <NoteDetailsPanel
        open={ai.detailsOpen}
        noteId={note.id}
        updatedAt={state.lastSavedAt}
        document={note.document}
        entities={note.entities}
        sessionStartedAt={ai.sessionStartedAt}
        isDraft={note.isNew}
        deleting={state.deleting}
        aiInsightsRequested={ai.aiInsightsRequested}
        aiLoading={ai.aiLoading}
        aiError={ai.aiError}
        aiAnalysis={ai.aiAnalysis}
        aiRelatedNotes={ai.aiRelatedNotes}
        touchLayout={touch}
        onClose={ai.closeNoteDetails}
        onOpenEntities={() => {
          ai.closeNoteDetails();
          openEntityPicker();
        }}
        onAddEntityLink={addEntityLink}
        onNavigateToNote={(id) => {
          ai.closeNoteDetails();
          state.handleSelectNote(id);
        }}
        onAddAiRelatedNote={ai.linkRelatedNote}
        onDelete={() => void state.handleDeleteNoteFromList(note.id)}
        onOpenHistory={
          note.isNew
            ? undefined
            : () => {
                ai.closeNoteDetails();
                openHistory();
              }
        }
      />
      {historyOpen && !note.isNew ? (
        <HistoryPanel
          touchLayout={touch}
          noteId={note.id}
          currentDocument={note.document}
          onRestore={(revision) => restoreRevision(note.id, revision)}
          onClose={closeHistory}
        />
      ) : null}
      {entityPickerOpen ? (
        <EntityPicker
          existingEntities={entityBinding.existingEntities}
          currentNoteEntities={entityBinding.currentNoteEntities}
          entityCategories={entityBinding.entityCategories}
          entityNoteIds={entityBinding.entityNoteIds}
          onRemoveEntity={entityBinding.onRemoveEntity}
          touchLayout={touch}
          onClose={closeEntityPicker}
          onSubmit={submitEntity}
        />
      ) : null}
      {suggestion ? (
        <NoteLinkSuggestionPopup
          match={suggestion.match}
          anchorRect={suggestion.anchorRect}
          onOpen={state.handleNavigateFromEditor}
          onLink={suggestion.onLink}
          onDismiss={suggestion.dismiss}
        />
      ) : null}
      <InterfaceSettingsMenu open={outerMenu !== null} position={outerMenu} onClose={closeOuterMenu} />
    </EditorChromePartsContext.Provider>
  );
}

import { useId, useMemo, useState } from 'react';
import { skipToken, useQuery } from '@tanstack/react-query';
import type { NoteDocument } from '../../core';
import { QueryKeys } from '../../api';
import { ModalSheet } from '../../ui';
import { EntityChip } from '../entities';
import { pluralRu, type Entity } from '../records';
import { AiInsightsCard } from './AiInsightsCard';
import { BacklinksList } from './BacklinksList';
import { collectLinkedNotes } from './linkedNotes';
import { LinkedNotesList } from './LinkedNotesList';
import { formatNoteDate } from './noteDate';
import type { AddEntityLink } from './noteLink';
import { NoteStatsTiles } from './NoteStatsTiles';
import { RelatedNotesList } from './RelatedNotesList';
import { suggestedEntityKey, visibleSuggestedEntities } from './suggestedEntities';
import type { NoteAnalysis, SimilarNoteMatch, SuggestedEntity } from './types';
import { useNow } from './useNow';

export interface NoteDetailsPanelProps {
  readonly open: boolean;
  readonly noteId: string | null;
  /** The note's last save (the workspace's `lastSavedAt`); ignored for a draft, which shows the current time. */
  readonly updatedAt: string | null | undefined;
  readonly document: NoteDocument | null;
  readonly entities: readonly Entity[];
  readonly sessionStartedAt: number;
  readonly isDraft: boolean;
  readonly deleting: boolean;
  readonly aiInsightsRequested: boolean;
  readonly aiLoading: boolean;
  readonly aiError: string | null;
  readonly aiAnalysis: NoteAnalysis | null;
  readonly aiRelatedNotes: readonly SimilarNoteMatch[];
  readonly touchLayout: boolean;
  readonly onClose: () => void;
  readonly onOpenEntities: () => void;
  readonly onAddEntityLink: AddEntityLink;
  readonly onNavigateToNote: (noteId: string) => void;
  readonly onAddAiRelatedNote: (match: SimilarNoteMatch) => void;
  readonly onDelete: () => void;
  /** Opens "История версий"; absent for a note never stored. */
  readonly onOpenHistory?: () => void;
}

function entitiesValue(entities: readonly Entity[]): string {
  if (entities.length === 0) return 'Добавить';
  if (entities.length === 1) return entities[0]!.name;
  return `${entities.length} ${pluralRu(entities.length, 'связь', 'связи', 'связей')}`;
}

function deleteLabel(deleting: boolean, isDraft: boolean): string {
  if (deleting) return 'Удаляем...';
  return isDraft ? 'Удалить черновик' : 'Удалить заметку';
}

function BinIcon() {
  return (
    <svg aria-hidden="true" width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="1.8" strokeLinecap="round" strokeLinejoin="round">
      <path d="M4 7h16M9 7V4.5h6V7M6.5 7l1 12.5h9l1-12.5M10 11v5M14 11v5" />
    </svg>
  );
}

/** Suggested-entity keys the panel has dealt with, kept per note. */
function useHandledKeys(noteId: string | null) {
  const [handled, setHandled] = useState<{ noteId: string | null; keys: ReadonlySet<string> }>({ noteId, keys: new Set() });
  const keys = handled.noteId === noteId ? handled.keys : new Set<string>();
  const add = (key: string) => setHandled({ noteId, keys: new Set([...keys, key]) });
  return [keys, add] as const;
}

/**
 * "Детали": the note's entities and date, its word and character counts,
 * writing and reading time, the notes it links to and those that link to it and, once asked for, the
 * AI's analysis and related notes with their actions. The clock ticks only
 * while the panel is open; everything from the AI is shown as text.
 */
export function NoteDetailsPanel(props: NoteDetailsPanelProps) {
  const { open, noteId, document, entities, touchLayout, onClose } = props;
  const titleId = useId();
  const now = useNow(open);
  const [handledKeys, addHandledKey] = useHandledKeys(noteId);
  const cached = useQuery<NoteAnalysis | null>({ queryKey: QueryKeys.ai.noteAnalysis(noteId ?? ''), queryFn: skipToken });
  const linkedNotes = useMemo(() => collectLinkedNotes(document, entities, noteId), [document, entities, noteId]);

  if (!open) return null;

  const analysis = props.aiAnalysis ?? cached.data ?? null;
  const suggestions = analysis ? visibleSuggestedEntities(analysis.suggestedEntities, entities, handledKeys) : [];
  const accept = (entity: SuggestedEntity) => {
    if (props.onAddEntityLink({ name: entity.name, type: entity.type }) !== null) addHandledKey(suggestedEntityKey(entity));
  };
  const statusText = props.aiLoading
    ? 'Ищем похожие мысли и собираем краткое резюме...'
    : (props.aiError ?? (analysis === null && props.aiRelatedNotes.length === 0 ? 'Анализ заметки пока пуст.' : null));

  const header = (
    <div className="flex items-center justify-between gap-3 px-5 pb-2 pt-4">
      <h2 id={titleId} className="font-display text-lg font-semibold text-ink-strong">
        Детали
      </h2>
      <button type="button" className="kov-details-icon-button" aria-label="Закрыть" title="Закрыть" onClick={onClose}>
        ×
      </button>
    </div>
  );

  const body = (
    <div className="flex flex-col gap-4 px-5 pb-4">
      <div className="kov-details-card flex flex-col p-0!">
        <button type="button" className="kov-details-row" onClick={props.onOpenEntities}>
          <span className="text-ink-soft">Сущности</span>
          <span className="min-w-0 flex-1 truncate text-right font-semibold text-ink-strong">{entitiesValue(entities)}</span>
          <span aria-hidden="true" className="kov-details-chevron">
            ›
          </span>
        </button>
        <div className="kov-details-row">
          <span className="text-ink-soft">Дата</span>
          <span className="min-w-0 flex-1 truncate text-right font-semibold text-ink-strong">{formatNoteDate(props.updatedAt, props.isDraft, now)}</span>
        </div>
      </div>
      {entities.length > 0 && (
        <div className="-mx-1 flex gap-1.5 overflow-x-auto px-1 pb-1">
          {entities.map((entity) => (
            <EntityChip key={entity.id} entity={entity} className="shrink-0" />
          ))}
        </div>
      )}
      <NoteStatsTiles document={document} sessionStartedAt={props.sessionStartedAt} now={now} />
      <LinkedNotesList notes={linkedNotes} onNavigateToNote={props.onNavigateToNote} />
      <BacklinksList noteId={props.isDraft ? null : noteId} onNavigateToNote={props.onNavigateToNote} />
      {props.aiInsightsRequested && (
        <>
          {statusText !== null && (
            <section className="kov-details-card" aria-busy={props.aiLoading}>
              <h3 className="kov-details-section-title">Анализ заметки</h3>
              <p className="mt-1 text-sm text-ink" role={props.aiError !== null && !props.aiLoading ? 'alert' : undefined}>
                {statusText}
              </p>
            </section>
          )}
          {analysis !== null && (
            <AiInsightsCard
              analysis={analysis}
              suggestions={suggestions}
              onAcceptSuggestion={accept}
              onHideSuggestion={(entity) => addHandledKey(suggestedEntityKey(entity))}
            />
          )}
          <RelatedNotesList matches={props.aiRelatedNotes} onNavigateToNote={props.onNavigateToNote} onLink={props.onAddAiRelatedNote} />
        </>
      )}
    </div>
  );

  const footer = (
    <div className="flex flex-wrap items-center gap-3 border-t border-border-dim px-5 py-3">
      {props.onOpenHistory ? (
        <button type="button" className="kov-details-history kov-notice-action" onClick={props.onOpenHistory}>
          История версий
        </button>
      ) : null}
      <button type="button" className="kov-details-delete" disabled={props.deleting} onClick={props.onDelete}>
        <BinIcon />
        <span>{deleteLabel(props.deleting, props.isDraft)}</span>
      </button>
    </div>
  );

  return (
    <ModalSheet
      touchLayout={touchLayout}
      onClose={onClose}
      touchDragToClose
      desktopAlign="bottom-until-sm"
      desktopMaxWidth="lg"
      desktopPanelClassName="max-h-[78dvh]!"
      touchPanelClassName="min-h-[66dvh]!"
      ariaLabelledBy={titleId}
      header={header}
      body={body}
      footer={footer}
    />
  );
}

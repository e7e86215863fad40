import type { ReactNode } from 'react';
import { entityTypeGlyphs, entityTypeLabels } from '../entities';
import { modelMetaLabel } from './modelMetaLabel';
import type { NoteAnalysis, SuggestedEntity } from './types';

/** Keywords and questions shown at most. */
const KEYWORDS_SHOWN = 8;
const QUESTIONS_SHOWN = 3;

export interface AiInsightsCardProps {
  readonly analysis: NoteAnalysis;
  /** The suggested entities still to offer (see `visibleSuggestedEntities`). */
  readonly suggestions: readonly SuggestedEntity[];
  readonly onAcceptSuggestion: (entity: SuggestedEntity) => void;
  readonly onHideSuggestion: (entity: SuggestedEntity) => void;
}

function Part({ title, children }: { readonly title: string; readonly children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1.5">
      <h4 className="kov-details-kicker">{title}</h4>
      {children}
    </div>
  );
}

/**
 * "Анализ заметки": the model line, then whichever of the summary, themes,
 * questions, mood remark and proposed entities the analysis holds. All of it is text.
 */
export function AiInsightsCard({ analysis, suggestions, onAcceptSuggestion, onHideSuggestion }: AiInsightsCardProps) {
  const model = modelMetaLabel(analysis.modelMeta);
  const keywords = analysis.keywords.slice(0, KEYWORDS_SHOWN);
  const questions = analysis.reflectionQuestions.slice(0, QUESTIONS_SHOWN);
  return (
    <section className="kov-details-card flex flex-col gap-3" aria-label="Анализ заметки">
      <div className="flex items-baseline justify-between gap-2">
        <h3 className="kov-details-section-title">Анализ заметки</h3>
        {model !== '' && <span className="text-[11px] text-ink-soft">{model}</span>}
      </div>
      {analysis.summary !== null && (
        <Part title="Кратко">
          <p className="text-sm leading-relaxed text-ink-strong">{analysis.summary}</p>
        </Part>
      )}
      {keywords.length > 0 && (
        <Part title="Темы">
          <ul className="flex flex-wrap gap-1.5">
            {keywords.map((keyword) => (
              <li key={keyword} className="kov-details-pill">
                {keyword}
              </li>
            ))}
          </ul>
        </Part>
      )}
      {questions.length > 0 && (
        <Part title="Вопросы для размышления">
          <ul className="flex list-disc flex-col gap-1 pl-5 text-sm text-ink-strong">
            {questions.map((question) => (
              <li key={question}>{question}</li>
            ))}
          </ul>
        </Part>
      )}
      {analysis.moodInsight !== null && (
        <Part title="Настроение">
          <p className="text-sm leading-relaxed text-ink-strong">{analysis.moodInsight}</p>
        </Part>
      )}
      {suggestions.length > 0 && (
        <Part title="Предложенные связи">
          <ul className="flex flex-col gap-2">
            {suggestions.map((entity) => (
              <li key={`${entity.type}:${entity.name}`} className="kov-details-suggestion">
                <span aria-hidden="true" className="kov-details-badge">
                  {entityTypeGlyphs[entity.type]}
                </span>
                <div className="min-w-0 flex-1">
                  <div className="truncate font-semibold text-ink-strong">{entity.name}</div>
                  <div className="text-xs text-ink-soft">{entityTypeLabels[entity.type]}</div>
                  {entity.reason !== null && <p className="mt-0.5 text-xs text-ink">{entity.reason}</p>}
                </div>
                <div className="flex shrink-0 gap-1">
                  <button type="button" className="kov-details-action kov-details-action-primary" onClick={() => onAcceptSuggestion(entity)}>
                    Добавить
                  </button>
                  <button type="button" className="kov-details-action" onClick={() => onHideSuggestion(entity)}>
                    Скрыть
                  </button>
                </div>
              </li>
            ))}
          </ul>
        </Part>
      )}
    </section>
  );
}

import { useMutation, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { postMoodActivityMutation, type BackendClient, backendClient } from '../../api';
import { Button } from '../../editor-ui/controls';
import type { MoodActivity, MoodActivityChoice, MoodActivityKind } from '../records';
import { activityIdentity, moodActivityOptions } from './activityOptions';

/** Texts of one activity step. */
export interface ActivityStepTexts {
  title: string;
  text: string;
  notePlaceholder: string;
}

export interface ActivityStepProps {
  readonly kind: MoodActivityKind;
  readonly presets: readonly string[];
  readonly stored: readonly MoodActivity[];
  readonly selected: readonly MoodActivityChoice[];
  readonly note: string;
  readonly texts: ActivityStepTexts;
  readonly onToggle: (choice: MoodActivityChoice) => void;
  readonly onNote: (text: string) => void;
  readonly client?: BackendClient;
}

/** Shown when a custom activity could not be created. */
export const ACTIVITY_CREATE_ERROR = 'Не удалось добавить. Попробуйте ещё раз.';

/**
 * One activity step of the tracker: the offered activities as pressable pills,
 * the chosen custom ones that are not offered, a field that creates a custom
 * activity (one at a time; on success it is chosen), and a few words.
 */
export function ActivityStep({ kind, presets, stored, selected, note, texts, onToggle, onNote, client = backendClient }: ActivityStepProps) {
  const queryClient = useQueryClient();
  const create = useMutation(postMoodActivityMutation(queryClient, client));
  const [custom, setCustom] = useState('');
  const [error, setError] = useState<string | null>(null);

  const options = moodActivityOptions(kind, presets, stored);
  const chosen = new Set(selected.map(activityIdentity));
  const offered = new Set(options.map(activityIdentity));
  const extra = selected.filter((choice) => !offered.has(activityIdentity(choice)));
  const label = custom.trim();
  const busy = create.isPending;

  const addCustom = () => {
    if (label === '' || busy) return;
    setError(null);
    create.mutate(
      { label, kind },
      {
        onSuccess: (activity) => {
          onToggle({ label: activity.label, source: activity.source });
          setCustom('');
        },
        onError: () => setError(ACTIVITY_CREATE_ERROR),
      },
    );
  };

  return (
    <div className="flex flex-col gap-4">
      <div>
        <h3 className="font-display text-base font-semibold text-ink-strong">{texts.title}</h3>
        <p className="mt-1 text-sm text-ink-soft">{texts.text}</p>
      </div>
      <div className="flex flex-wrap gap-2">
        {options.map((option) => (
          <button
            key={activityIdentity(option)}
            type="button"
            className="kov-mood-pill"
            aria-pressed={chosen.has(activityIdentity(option))}
            onClick={() => onToggle(option)}
          >
            {option.label}
          </button>
        ))}
        {extra.map((choice) => (
          <span key={activityIdentity(choice)} className="kov-mood-pill kov-mood-pill-selected">
            {choice.label}
            <button type="button" aria-label={`Убрать ${choice.label}`} title="Убрать" onClick={() => onToggle(choice)}>
              ✕
            </button>
          </span>
        ))}
      </div>
      <div>
        <div className="flex gap-2">
          <input
            value={custom}
            placeholder="Своё — и Enter"
            aria-label="Своё занятие"
            disabled={busy}
            className="kov-field"
            onChange={(event) => setCustom(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') {
                event.preventDefault();
                addCustom();
              }
            }}
          />
          <Button variant="outline" disabled={label === '' || busy} onClick={addCustom}>
            {busy ? '...' : 'Добавить'}
          </Button>
        </div>
        {error && (
          <p role="alert" className="mt-1.5 text-xs font-semibold text-[#B65A6B]">
            {error}
          </p>
        )}
      </div>
      <label className="flex flex-col gap-1.5">
        <span className="text-xs font-semibold text-ink">Пара слов от себя</span>
        <textarea rows={3} value={note} placeholder={texts.notePlaceholder} className="kov-field resize-none" onChange={(event) => onNote(event.target.value)} />
      </label>
    </div>
  );
}

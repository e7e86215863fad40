import { useEffect, useId, useRef, useState } from 'react';
import { entryDateLabel, fromLocalInputValue, toLocalInputValue } from '../../lib/entry-dates';

/** Entry dates may lie at most a day ahead, as the storage accepts them. */
const MAX_AHEAD_MS = 24 * 60 * 60 * 1000;

export interface EntryDateControlProps {
  /** The note's entry date (ISO), or nothing for a note not dated yet (shown as now). */
  readonly entryDate: string | undefined;
  readonly onChange: (entryDate: string) => void;
}

/**
 * The open note's entry date ("4 января 2027, понедельник"); a click opens a
 * date and time picker whose choice dates the note. A time more than a day
 * ahead is refused with a message.
 */
export function EntryDateControl({ entryDate, onChange }: EntryDateControlProps) {
  const [open, setOpen] = useState(false);
  const [value, setValue] = useState('');
  const [error, setError] = useState<string | null>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const panelId = useId();
  const shown = entryDate === undefined || Number.isNaN(new Date(entryDate).getTime()) ? new Date() : new Date(entryDate);

  useEffect(() => {
    if (open) inputRef.current?.focus();
  }, [open]);

  const start = () => {
    setValue(toLocalInputValue(shown.toISOString()));
    setError(null);
    setOpen(true);
  };
  const apply = () => {
    const iso = fromLocalInputValue(value);
    if (iso === null) {
      setError('Укажите дату и время.');
      return;
    }
    if (new Date(iso).getTime() > Date.now() + MAX_AHEAD_MS) {
      setError('Дата записи не может быть позже завтрашнего дня.');
      return;
    }
    onChange(iso);
    setOpen(false);
  };

  return (
    <div className="kov-entry-date">
      <button
        type="button"
        className="kov-entry-date-button"
        aria-label={`Дата записи: ${entryDateLabel(shown)}. Изменить`}
        aria-expanded={open}
        aria-controls={open ? panelId : undefined}
        onMouseDown={(event) => event.preventDefault()}
        onClick={() => (open ? setOpen(false) : start())}
      >
        {entryDateLabel(shown)}
      </button>
      {open ? (
        <div
          id={panelId}
          role="dialog"
          aria-label="Дата и время записи"
          className="kov-entry-date-panel"
          onKeyDown={(event) => {
            if (event.key === 'Escape') {
              event.stopPropagation();
              setOpen(false);
            } else if (event.key === 'Enter') {
              event.preventDefault();
              apply();
            }
          }}
        >
          <input
            ref={inputRef}
            type="datetime-local"
            aria-label="Дата и время"
            value={value}
            onChange={(event) => setValue(event.target.value)}
            className="kov-entry-date-input"
          />
          {error ? (
            <p role="alert" className="kov-entry-date-error">
              {error}
            </p>
          ) : null}
          <div className="kov-entry-date-actions">
            <button type="button" className="kov-entry-date-cancel" onClick={() => setOpen(false)}>
              Отмена
            </button>
            <button type="button" className="kov-entry-date-apply" onClick={apply}>
              Готово
            </button>
          </div>
        </div>
      ) : null}
    </div>
  );
}

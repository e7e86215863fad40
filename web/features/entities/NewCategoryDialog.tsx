import { useEffect, useId, useRef, useState } from 'react';
import { Button } from '../../editor-ui/controls';
import { ModalSheet } from '../../ui';

export interface NewCategoryDialogProps {
  readonly touchLayout: boolean;
  readonly onClose: () => void;
  /** Receives the typed name; the dialog stays busy until the promise settles. */
  readonly onSubmit: (name: string) => Promise<unknown>;
}

/**
 * The "Новая категория" dialog: a name field focused on open; "Создать" (or
 * Enter) submits only a non-blank name and never twice at once; the busy
 * state ends when the submission settles, successfully or not.
 */
export function NewCategoryDialog({ touchLayout, onClose, onSubmit }: NewCategoryDialogProps) {
  const titleId = useId();
  const fieldId = useId();
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const inputRef = useRef<HTMLInputElement>(null);
  const mounted = useRef(true);
  const canSubmit = name.trim() !== '' && !busy;

  useEffect(() => {
    mounted.current = true;
    inputRef.current?.focus();
    return () => {
      mounted.current = false;
    };
  }, []);

  const submit = async () => {
    if (!canSubmit) return;
    setBusy(true);
    try {
      await onSubmit(name);
    } catch {
      // The host reports its own failures; the dialog only ends its busy state.
    } finally {
      if (mounted.current) setBusy(false);
    }
  };

  return (
    <ModalSheet
      touchLayout={touchLayout}
      onClose={onClose}
      desktopAlign="bottom-until-sm"
      ariaLabelledBy={titleId}
      header={
        <div className="flex items-start justify-between gap-3 px-5 pt-5 pb-3">
          <div>
            <h2 id={titleId} className="font-display text-lg font-semibold text-ink-strong">
              Новая категория
            </h2>
            <p className="mt-1 text-sm text-ink-soft">Категория появится в сайдбаре и будет привязана к вашему аккаунту.</p>
          </div>
          <Button size="icon" aria-label="Закрыть" title="Закрыть" onClick={onClose}>
            ✕
          </Button>
        </div>
      }
      body={
        <div className="px-5 py-2">
          <label htmlFor={fieldId} className="mb-1.5 block text-xs font-semibold text-ink">
            Название
          </label>
          <input
            id={fieldId}
            ref={inputRef}
            value={name}
            placeholder="Например, Места"
            className="kov-field"
            onChange={(event) => setName(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') {
                event.preventDefault();
                void submit();
              }
            }}
          />
        </div>
      }
      footer={
        <div className="flex justify-end gap-2 px-5 pt-3 pb-5">
          <Button variant="outline" onClick={onClose}>
            Отмена
          </Button>
          <Button variant="default" disabled={!canSubmit} onClick={() => void submit()}>
            {busy ? 'Создаю...' : 'Создать'}
          </Button>
        </div>
      }
    />
  );
}

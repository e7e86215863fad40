import { useEffect, useRef, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { backendClient, BackendClientError, buildNoteContent, QueryKeys, templatesQuery, type NoteTemplate, type TemplateList } from '../../api';
import type { NoteDocument } from '../../core';
import { DockButton, type DockVariant } from '../../editor-ui/chrome';

/** A new id for a template of the user's own. */
function templateId(): string {
  const random = typeof crypto !== 'undefined' && 'randomUUID' in crypto ? crypto.randomUUID().slice(0, 8) : Math.random().toString(36).slice(2, 10);
  return `template-${random}`;
}

/**
 * Adds a template to the user's own list; a list changed meanwhile in another
 * tab (409) is read again and the template added to it, so neither is lost.
 */
export async function addTemplate(current: TemplateList, template: NoteTemplate, client = backendClient): Promise<TemplateList> {
  try {
    return await client.putTemplates([...current.templates, template], current.version);
  } catch (error) {
    if (!(error instanceof BackendClientError) || error.statusCode !== 409) throw error;
    const fresh = await client.getTemplates();
    return client.putTemplates([...fresh.templates, template], fresh.version);
  }
}

export interface NewNoteMenuProps {
  readonly variant: DockVariant;
  readonly enabled: boolean;
  /** The open note's document as it is now, for "Сохранить как шаблон"; null without an open note. */
  readonly currentDocument: () => NoteDocument | null;
  readonly onCreateBlank: () => void;
  readonly onCreateFromTemplate: (content: string) => void;
}

/**
 * "Шаблоны" beside "+": "Пустая заметка", a note from each template, and
 * "Сохранить как шаблон" that keeps the open note's content under a name the
 * user gives.
 */
export function NewNoteMenu({ variant, enabled, currentDocument, onCreateBlank, onCreateFromTemplate }: NewNoteMenuProps) {
  const [open, setOpen] = useState(false);
  const [naming, setNaming] = useState(false);
  const [name, setName] = useState('');
  const [message, setMessage] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const queryClient = useQueryClient();
  const templates = useQuery({ ...templatesQuery(), enabled: enabled && open });
  const rootRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onPointer = (event: PointerEvent) => {
      if (rootRef.current && !rootRef.current.contains(event.target as Node)) setOpen(false);
    };
    window.addEventListener('pointerdown', onPointer);
    return () => window.removeEventListener('pointerdown', onPointer);
  }, [open]);

  const close = () => {
    setOpen(false);
    setNaming(false);
    setName('');
    setMessage(null);
  };
  const choose = (action: () => void) => {
    close();
    action();
  };
  const save = async () => {
    const trimmed = name.trim();
    if (trimmed === '') {
      setMessage('Дайте шаблону название.');
      return;
    }
    const document = currentDocument();
    if (document === null || templates.data === undefined) return;
    setBusy(true);
    try {
      const saved = await addTemplate(templates.data, { id: templateId(), name: trimmed, content: buildNoteContent(document), builtIn: false });
      queryClient.setQueryData(QueryKeys.backend.templates, saved);
      setNaming(false);
      setName('');
      setMessage(`Шаблон «${trimmed}» сохранён.`);
    } catch (error) {
      setMessage(error instanceof Error && error.message ? `Не удалось сохранить шаблон: ${error.message}` : 'Не удалось сохранить шаблон.');
    } finally {
      setBusy(false);
    }
  };

  return (
    <div ref={rootRef} className="kov-new-note" style={{ position: 'relative' }}>
      <DockButton label="Шаблоны" variant={variant} aria-haspopup="menu" aria-expanded={open} onClick={() => (open ? close() : setOpen(true))}>
        <svg width={18} height={18} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
          <path d="M8 3h8l4 4v14H4V3h4M8 3v5h8V3M8 13h8M8 17h5" />
        </svg>
      </DockButton>
      {open ? (
        <div
          role="menu"
          aria-label="Новая заметка"
          className="kov-new-note-menu"
          onKeyDown={(event) => {
            if (event.key === 'Escape') {
              event.stopPropagation();
              close();
            }
          }}
        >
          <button type="button" role="menuitem" className="kov-new-note-item" onClick={() => choose(onCreateBlank)}>
            Пустая заметка
          </button>
          {(templates.data?.templates ?? []).map((template) => (
            <button key={template.id} type="button" role="menuitem" className="kov-new-note-item" onClick={() => choose(() => onCreateFromTemplate(template.content))}>
              {template.name}
            </button>
          ))}
          {templates.isError ? <p className="text-xs text-ink-soft">Шаблоны не загрузились.</p> : null}
          {!naming ? (
            <button type="button" role="menuitem" className="kov-new-note-item border-t border-border-dim" onClick={() => setNaming(true)} disabled={templates.data === undefined}>
              Сохранить как шаблон
            </button>
          ) : null}
          {naming ? (
            <form
              className="flex flex-col gap-2"
              onSubmit={(event) => {
                event.preventDefault();
                void save();
              }}
            >
              <input
                autoFocus
                aria-label="Название шаблона"
                placeholder="Название шаблона"
                value={name}
                maxLength={120}
                onChange={(event) => setName(event.target.value)}
                className="kov-entry-date-input"
              />
              <button type="submit" className="kov-entry-date-apply" disabled={busy}>
                Сохранить шаблон
              </button>
            </form>
          ) : null}
          {message ? (
            <p role="status" className="text-xs text-ink-soft">
              {message}
            </p>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

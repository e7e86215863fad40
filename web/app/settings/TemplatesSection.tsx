import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { backendClient, BackendClientError, QueryKeys, templatesQuery, type NoteTemplate, type TemplateList } from '../../api';
import { useAuthController } from '../session';

/** The user's own templates after a rename (a blank name keeps the old one) or a deletion. */
export function editedTemplates(list: readonly NoteTemplate[], id: string, change: { readonly rename?: string } | 'delete'): NoteTemplate[] {
  if (change === 'delete') return list.filter((template) => template.id !== id);
  const name = (change.rename ?? '').replace(/\s+/g, ' ').trim();
  return list.map((template) => (template.id === id && name !== '' ? { ...template, name } : template));
}

/**
 * "Шаблоны": the user's own templates, each renamed or deleted in place;
 * the built-in ones stay as they are. A list changed meanwhile in another
 * tab is not overwritten: the change is refused, the list read again.
 */
export function TemplatesSection() {
  const { user } = useAuthController();
  const queryClient = useQueryClient();
  const query = useQuery({ ...templatesQuery(), enabled: user !== null });
  const [editing, setEditing] = useState<string | null>(null);
  const [name, setName] = useState('');
  const [message, setMessage] = useState<string | null>(null);
  const list: TemplateList | undefined = query.data;
  const own = (list?.templates ?? []).filter((template) => !template.builtIn);

  const write = async (templates: NoteTemplate[]) => {
    if (list === undefined) return;
    setMessage(null);
    try {
      const saved = await backendClient.putTemplates(templates, list.version);
      queryClient.setQueryData(QueryKeys.backend.templates, saved);
      setEditing(null);
    } catch (error) {
      if (error instanceof BackendClientError && error.statusCode === 409) {
        setMessage('Шаблоны изменились в другой вкладке: список обновлён, повторите.');
        await queryClient.invalidateQueries({ queryKey: QueryKeys.backend.templates });
      } else {
        setMessage('Не удалось сохранить шаблоны.');
      }
    }
  };

  if (query.isError) return <p className="text-sm text-ink-soft">Шаблоны не загрузились.</p>;
  return (
    <div className="flex flex-col gap-2">
      {own.length === 0 ? (
        <p className="text-sm text-ink-soft">Своих шаблонов пока нет: «Сохранить как шаблон» в меню «Шаблоны» добавит заметку.</p>
      ) : (
        <ul aria-label="Свои шаблоны" className="flex flex-col gap-1">
          {own.map((template) => (
            <li key={template.id} className="flex items-center gap-2">
              {editing === template.id ? (
                <form
                  className="flex min-w-0 flex-1 items-center gap-2"
                  onSubmit={(event) => {
                    event.preventDefault();
                    void write(editedTemplates(own, template.id, { rename: name }));
                  }}
                >
                  <input
                    autoFocus
                    aria-label="Новое название"
                    value={name}
                    maxLength={120}
                    onChange={(event) => setName(event.target.value)}
                    className="kov-entry-date-input min-w-0 flex-1"
                  />
                  <button type="submit" className="kov-entry-date-apply">
                    Сохранить
                  </button>
                </form>
              ) : (
                <>
                  <span className="min-w-0 flex-1 truncate text-sm text-ink-strong">{template.name}</span>
                  <button
                    type="button"
                    className="kov-entry-date-cancel"
                    aria-label={`Переименовать шаблон «${template.name}»`}
                    onClick={() => {
                      setEditing(template.id);
                      setName(template.name);
                    }}
                  >
                    Переименовать
                  </button>
                  <button
                    type="button"
                    className="kov-entry-date-cancel"
                    aria-label={`Удалить шаблон «${template.name}»`}
                    onClick={() => void write(editedTemplates(own, template.id, 'delete'))}
                  >
                    Удалить
                  </button>
                </>
              )}
            </li>
          ))}
        </ul>
      )}
      {message ? (
        <p role="status" className="text-xs text-ink-soft">
          {message}
        </p>
      ) : null}
    </div>
  );
}

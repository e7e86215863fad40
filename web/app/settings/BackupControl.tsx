import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { format } from 'date-fns';
import { ru } from 'date-fns/locale';
import { createBackup, getBackupState, QueryKeys } from '../../api';
import { errorText } from '../../lib/errors';

/** "5 янв. 2027 в 08:15" for an ISO time. */
export function backupTimeText(iso: string | null): string {
  if (iso === null) return 'Копий ещё нет';
  const time = Date.parse(iso);
  return Number.isNaN(time) ? 'Копий ещё нет' : `Последняя копия: ${format(time, "d MMM yyyy 'в' HH:mm", { locale: ru })}`;
}

/** The copies of a local install: the last one's time and "Создать копию сейчас"; nothing on a shared server. */
export function BackupControl() {
  const queryClient = useQueryClient();
  const state = useQuery({ queryKey: QueryKeys.backend.backups, queryFn: () => getBackupState() });
  const create = useMutation({
    mutationFn: () => createBackup(),
    onSuccess: (next) => queryClient.setQueryData(QueryKeys.backend.backups, next),
  });
  if (!state.data?.local) return null;
  return (
    <div className="flex flex-col gap-1">
      <p className="text-xs text-ink-soft" data-testid="last-backup">
        {backupTimeText(state.data.lastBackupAt)}
      </p>
      <button
        type="button"
        onClick={() => create.mutate()}
        disabled={create.isPending}
        className="h-9 rounded-full border border-border-dim px-4 text-left text-sm font-semibold text-ink hover:bg-surface-2 disabled:cursor-progress disabled:opacity-60"
      >
        {create.isPending ? 'Создаём копию…' : 'Создать копию сейчас'}
      </button>
      {create.isError ? (
        <p role="status" className="text-xs text-[#b65a6b]">
          Не удалось создать копию: {errorText(create.error, 'сервер недоступен')}
        </p>
      ) : null}
    </div>
  );
}

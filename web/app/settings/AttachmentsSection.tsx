import { useQuery } from '@tanstack/react-query';
import { attachmentClient, QueryKeys, useUpdateSettingsMutation } from '../../api';
import { useAuthController } from '../session';

const UNITS = ['Б', 'КиБ', 'МиБ', 'ГиБ'];

/** A size in bytes as it is read: "0 Б", "512 КиБ", "3,4 МиБ". */
export function bytesText(bytes: number): string {
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit++;
  }
  const shown = unit === 0 || value >= 10 ? Math.round(value).toString() : value.toFixed(1).replace('.', ',');
  return `${shown} ${UNITS[unit]}`;
}

/**
 * "Вложения": how many pictures the notes keep and how much room they take,
 * and whether new photos keep where they were taken (`keepPhotoLocation`).
 */
export function AttachmentsSection() {
  const usage = useQuery({ queryKey: QueryKeys.backend.attachmentUsage, queryFn: ({ signal }) => attachmentClient().usage(signal) });
  const { user } = useAuthController();
  const update = useUpdateSettingsMutation();
  const keep = user?.settings?.keepPhotoLocation === true;
  let usageLine;
  if (usage.isError) {
    usageLine = (
      <p role="status" className="text-xs text-[#b65a6b]">
        Не удалось узнать объём вложений: {usage.error instanceof Error ? usage.error.message : 'сервер недоступен'}
      </p>
    );
  } else if (!usage.data) {
    usageLine = <p className="text-xs text-ink-soft">Считаем вложения…</p>;
  } else {
    usageLine = (
      <p className="text-sm text-ink" data-testid="attachments-usage">
        Изображений: {usage.data.count}, занимают {bytesText(usage.data.bytes)}
      </p>
    );
  }
  return (
    <div className="flex flex-col gap-2">
      {usageLine}
      <label className="flex items-center gap-2 text-sm text-ink">
        <input type="checkbox" checked={keep} disabled={user === null} onChange={(event) => update.mutate({ keepPhotoLocation: event.target.checked })} />
        Сохранять в фото место съёмки
      </label>
      {update.isError ? (
        <p role="status" className="text-xs text-[#b65a6b]">
          Не удалось сохранить настройку
        </p>
      ) : null}
    </div>
  );
}

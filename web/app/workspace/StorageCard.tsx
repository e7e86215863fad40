import { Badge } from '../shared';

export interface StorageCardProps {
  readonly storageMode: string | undefined;
  readonly onConnect: () => void;
}

/** The centred card shown while the storage is not connected. */
export function StorageCard({ storageMode, onConnect }: StorageCardProps) {
  const plain = storageMode === 's3';
  return (
    <div className="flex flex-1 items-center justify-center p-4">
      <section className="kov-storage-card w-full max-w-sm rounded-[24px] border border-border-dim bg-paper p-6 shadow-[var(--app-shadow-soft)]" aria-labelledby="kov-storage-card-title">
        <div className="flex items-center justify-between gap-2">
          <h2 id="kov-storage-card-title" className="font-display text-lg font-semibold text-ink-strong">
            {plain ? 'Хранилище' : 'Yandex Disk'}
          </h2>
          <Badge variant={plain ? 'green' : 'default'}>{plain ? 'подключено' : 'не подключено'}</Badge>
        </div>
        <p className="mt-2 text-sm text-ink">{plain ? 'Заметки готовы к синхронизации.' : 'Подключите облако, чтобы открыть заметки на этом устройстве.'}</p>
        {plain ? null : (
          <>
            <button
              type="button"
              onClick={onConnect}
              className="mt-4 inline-flex h-10 w-full items-center justify-center rounded-full bg-accent px-4 text-sm font-semibold text-paper shadow-[var(--app-shadow-submit)]"
            >
              Подключить Yandex Disk
            </button>
            <p className="mt-3 text-center text-xs text-ink-soft">После входа Kov вернёт вас к заметкам.</p>
          </>
        )}
      </section>
    </div>
  );
}

import { useIsFetching, useQueryClient } from '@tanstack/react-query';
import { QueryKeys } from '../../api';
import { BrandMark, LoadingOrbit, Skeleton } from '../../ui';
import { Button } from '../../editor-ui/controls';

export interface LoadingScreenProps {
  /** Why the profile could not be loaded, or null while it is still on its way. */
  readonly error: string | null;
  readonly onLogout: () => void;
}

/**
 * What shows between sign-in and the application: a quiet card with the mark
 * and two skeleton bars while the profile loads. When the profile cannot be
 * loaded it says so and offers to try again or to sign out, so the screen is
 * never a dead end.
 */
export function LoadingScreen({ error, onLogout }: LoadingScreenProps) {
  const queryClient = useQueryClient();
  const retrying = useIsFetching({ queryKey: QueryKeys.auth.me, exact: true }) > 0;
  const retry = () => {
    void queryClient.refetchQueries({ queryKey: QueryKeys.auth.me, exact: true });
  };

  return (
    <main className="kov-shell flex min-h-dvh w-full items-center justify-center bg-surface px-6 py-10">
      <div className="kov-floating-panel flex w-full max-w-[22rem] flex-col items-center gap-5 rounded-[24px] px-8 py-9 shadow-[var(--app-shadow-soft)]">
        <BrandMark size={52} />
        {error === null ? (
          <div className="flex w-full flex-col items-center gap-2.5">
            <Skeleton className="h-3 w-40 rounded-full" />
            <Skeleton className="h-3 w-28 rounded-full" />
          </div>
        ) : (
          <div className="flex w-full flex-col items-center gap-4 text-center">
            <div role="alert" className="flex flex-col gap-1.5">
              <p className="app-display text-base font-semibold text-ink-strong">Не удалось загрузить профиль</p>
              <p className="text-sm leading-relaxed text-ink-soft [overflow-wrap:anywhere]">{error}</p>
            </div>
            <div className="flex w-full flex-wrap items-center justify-center gap-2">
              <Button variant="default" onClick={retry} disabled={retrying} aria-busy={retrying || undefined}>
                {retrying ? <LoadingOrbit size="sm" label="Повторяем" className="text-paper" /> : null}
                Повторить
              </Button>
              <Button variant="outline" onClick={onLogout}>
                Выйти
              </Button>
            </div>
          </div>
        )}
      </div>
    </main>
  );
}

import { useAuthController } from '../session';
import { Button } from '../../editor-ui/controls';
import { LoadingOrbit, Skeleton } from '../../ui';
import { LandingSection } from './LandingSection';
import { ProviderButton } from './ProviderButton';
import { useProviderList, type ProviderListState } from './useProviderList';

/** The providers, or what stands in their place while loading, after a failure or when none are offered. */
function ProviderArea({ list, disabled, onSelect }: {
  readonly list: ProviderListState;
  readonly disabled: boolean;
  readonly onSelect: (providerId: string) => void;
}) {
  if (list.loading) {
    return (
      <div role="region" aria-label="Загрузка способов входа" aria-busy="true" className="flex flex-col gap-3">
        <Skeleton className="h-[4.5rem] w-full rounded-[18px]" />
        <Skeleton className="h-[4.5rem] w-full rounded-[18px]" />
        <div className="flex items-center gap-2.5 px-1 pt-1 text-sm font-medium text-ink-soft">
          <LoadingOrbit size="sm" />
          <span>Загружаем способы входа</span>
        </div>
      </div>
    );
  }
  if (list.error !== null) {
    return (
      <div role="alert" className="flex flex-col items-start gap-3 rounded-[18px] border border-[#b65a6b40] bg-[#b65a6b0f] px-4 py-4">
        <div className="flex flex-col gap-1">
          <p className="text-sm font-bold text-[#8f3a4b]">Не удалось связаться с сервисом авторизации.</p>
          <p className="text-[13px] leading-relaxed text-[#9c4657] [overflow-wrap:anywhere]">{list.error}</p>
        </div>
        <Button variant="outline" size="sm" onClick={list.reload} disabled={list.reloading} className="px-3">
          {list.reloading ? <LoadingOrbit size="sm" label="Повторяем" /> : null}
          Повторить
        </Button>
      </div>
    );
  }
  if (list.providers.length === 0) {
    return (
      <div className="flex flex-col gap-1 rounded-[18px] border border-dashed border-border-dim bg-surface/70 px-4 py-4">
        <p className="text-sm font-bold text-ink-strong">Вход сейчас недоступен.</p>
        <p className="text-[13px] leading-relaxed text-ink-soft">Попробуйте позже или проверьте настройки авторизации.</p>
      </div>
    );
  }
  return (
    <div className="flex flex-col gap-3">
      {list.providers.map((provider, index) => (
        <ProviderButton key={`${provider.id}-${index}`} provider={provider} disabled={disabled} onSelect={onSelect} />
      ))}
    </div>
  );
}

/**
 * The page shown while nobody is signed in: the product on one side and the
 * sign-in providers on the other. Choosing a provider sends the whole window
 * to the auth service, which brings it back signed in.
 */
export function SignInScreen() {
  const { status, error, login } = useAuthController();
  const providers = useProviderList();

  return (
    <div className="kov-login-page">
      <div className="kov-login-ambient" aria-hidden="true" />
      <main className="mx-auto grid min-h-dvh w-full max-w-[90rem] grid-cols-1 items-center gap-10 px-4 py-8 sm:px-8 sm:py-12 lg:grid-cols-[minmax(0,1.08fr)_minmax(23rem,0.92fr)] lg:gap-14 lg:px-12 xl:gap-20 xl:px-20">
        <div className="order-2 lg:order-1">
          <LandingSection />
        </div>
        <section
          className="kov-login-auth-panel order-1 mx-auto flex w-full max-w-[30rem] flex-col gap-6 px-5 py-7 sm:px-8 sm:py-9 lg:order-2"
          aria-labelledby="kov-sign-in-heading"
        >
          <header className="flex flex-col gap-2.5">
            <p className="text-xs font-bold uppercase tracking-[0.18em] text-accent">Аккаунт Kov</p>
            <h1 id="kov-sign-in-heading" className="app-display text-[1.65rem] font-semibold leading-tight text-balance text-ink-strong sm:text-[1.9rem]">
              Войдите, чтобы продолжить
            </h1>
            <p className="text-[15px] leading-relaxed text-ink">
              Выберите доступный способ входа. Скоро рядом появятся новые варианты.
            </p>
          </header>
          <ProviderArea list={providers} disabled={status === 'checking'} onSelect={login} />
          {error ? (
            <p role="alert" className="rounded-[14px] bg-[#b65a6b12] px-3.5 py-2.5 text-[13px] font-medium text-[#8f3a4b]">
              {error}
            </p>
          ) : null}
          <footer className="flex items-center gap-2.5 border-t border-border-dim pt-5 text-[13px] font-medium text-ink-soft">
            <span className="h-1.5 w-1.5 shrink-0 rounded-full bg-[#2f8f83] shadow-[0_0_0_3px_rgba(47,143,131,0.14)]" aria-hidden="true" />
            После входа откроется ваш рабочий стол Kov.
          </footer>
        </section>
      </main>
    </div>
  );
}

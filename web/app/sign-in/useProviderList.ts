import { useQuery } from '@tanstack/react-query';
import { QueryKeys, authClient, type AuthProvider } from '../../api';
import { errorText } from '../../lib/errors';

/** The sign-in providers as the sign-in screen sees them. */
export interface ProviderListState {
  /** In the order received; empty until loaded. */
  readonly providers: readonly AuthProvider[];
  /** No answer yet. */
  readonly loading: boolean;
  /** The failure's message, or null without a failure. */
  readonly error: string | null;
  /** True while a reload after a failure is on its way. */
  readonly reloading: boolean;
  readonly reload: () => void;
}

const NO_PROVIDERS: readonly AuthProvider[] = Object.freeze([]);

/** The provider list from the auth service, cached under `auth.providers` and fresh for five minutes. */
export function useProviderList(): ProviderListState {
  const query = useQuery({
    queryKey: QueryKeys.auth.providers,
    queryFn: ({ signal }) => authClient.listProviders(signal),
    staleTime: 300_000,
  });
  const failed = query.status === 'error';
  return {
    providers: query.data ?? NO_PROVIDERS,
    loading: query.status === 'pending',
    error: failed ? errorText(query.error, 'Не удалось загрузить список провайдеров') : null,
    reloading: failed && query.fetchStatus === 'fetching',
    reload: () => {
      void query.refetch();
    },
  };
}

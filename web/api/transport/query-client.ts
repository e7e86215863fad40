import { QueryClient } from '@tanstack/react-query';
import { ApiClientError } from './errors';

const NEVER_RETRIED = new Set([400, 401, 403, 404, 422]);

/** Whether the cache retries a failed query: once, unless the status says a retry cannot help. */
export function shouldRetryQuery(failureCount: number, error: unknown): boolean {
  if (error instanceof ApiClientError && NEVER_RETRIED.has(error.statusCode)) return false;
  return failureCount < 1;
}

/** The application's single server-state cache with its defaults. */
export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        staleTime: 30_000,
        gcTime: 300_000,
        refetchOnWindowFocus: true,
        refetchOnReconnect: true,
        retry: shouldRetryQuery,
      },
      mutations: { retry: false },
    },
  });
}

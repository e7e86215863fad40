/** What a failure to reach the server reads as. */
export const NO_CONNECTION = 'Нет связи с сервером';

// The messages browsers give a fetch that never reached the server.
const NETWORK_FAILURE = /failed to fetch|networkerror|load failed|network request failed|network connection was lost/i;

/** True for the error a fetch throws when the request never reached the server. */
export function isNetworkFailure(error: unknown): boolean {
  return error instanceof TypeError && NETWORK_FAILURE.test(error.message);
}

/**
 * The text a view shows for a failure: "Нет связи с сервером" when the server
 * was not reached, else the error's own message (the server's, in Russian),
 * else `fallback`.
 */
export function errorText(error: unknown, fallback: string): string {
  if (isNetworkFailure(error)) return NO_CONNECTION;
  if (error instanceof Error && error.message.trim() !== '') return error.message;
  return fallback;
}

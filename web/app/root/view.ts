/** The two top-level views: the notes workspace and the statistics page. */
export type AppView = 'editor' | 'stats';

/** The page path of the statistics view. */
export const STATISTICS_PATH = '/statistics';

/** The view a page path stands for: "stats" for the statistics path (trailing slashes ignored), else "editor". */
export function viewFromPath(pathname: string): AppView {
  const trimmed = pathname.replace(/\/+$/, '') || '/';
  return trimmed === STATISTICS_PATH ? 'stats' : 'editor';
}

/** Path, query and fragment of an address: what identifies a history entry within the page. */
export function addressOf(location: Pick<Location, 'pathname' | 'search' | 'hash'>): string {
  return location.pathname + location.search + location.hash;
}

/** The address of a view: the current address with its path replaced, query and fragment kept. */
export function addressForView(view: AppView, location: Pick<Location, 'search' | 'hash'>): string {
  return (view === 'stats' ? STATISTICS_PATH : '/') + location.search + location.hash;
}

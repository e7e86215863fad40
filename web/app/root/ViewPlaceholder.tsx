import type { AppView } from './view';

/** The empty place of a view that the application does not show yet. */
export function ViewPlaceholder({ view }: { readonly view: AppView }) {
  return <div className="min-h-0 flex-1" data-view-placeholder={view} />;
}

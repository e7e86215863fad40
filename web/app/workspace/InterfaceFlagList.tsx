import { cx } from '../shared';
import { INTERFACE_FLAGS } from './interfaceFlags';
import { useInterfaceFlags } from './useInterfaceFlags';

export interface InterfaceFlagListProps {
  /** "menu": dense rows with role menuitemcheckbox; otherwise switches. */
  readonly variant?: 'plain' | 'menu';
}

/** The interface flags as toggles; all rows wait while a change is being saved. */
export function InterfaceFlagList({ variant = 'plain' }: InterfaceFlagListProps) {
  const { values, saving, error, setFlag } = useInterfaceFlags();
  const dense = variant === 'menu';
  return (
    <div className={cx('flex flex-col', dense ? 'gap-0.5' : 'gap-2')} aria-busy={saving || undefined}>
      {INTERFACE_FLAGS.map((flag) => {
        const on = values[flag.name];
        return (
          <button
            key={flag.name}
            type="button"
            role={dense ? 'menuitemcheckbox' : 'switch'}
            aria-checked={on}
            disabled={saving}
            onClick={() => setFlag(flag.name, !on)}
            className={cx(
              'flex w-full items-start gap-3 rounded-xl text-left hover:bg-surface-2 disabled:cursor-progress disabled:opacity-60',
              dense ? 'px-2 py-1.5' : 'px-3 py-2',
            )}
          >
            <span aria-hidden="true" className={cx('kov-flag-check mt-0.5', on && 'kov-flag-check-on')}>
              {on ? '✓' : ''}
            </span>
            <span className="min-w-0 flex-1">
              <span className="block text-sm font-semibold text-ink-strong">{flag.label}</span>
              <span className="block text-[11px] text-ink-soft">{flag.description}</span>
            </span>
          </button>
        );
      })}
      {error !== null ? <p className="px-3 text-xs text-[#b65a6b]">{error}</p> : null}
    </div>
  );
}

import { useRef, type CSSProperties, type KeyboardEvent } from 'react';
import { cx } from '../../../ui';
import { formatRange } from '../format';
import { statsPeriods } from '../periods';
import type { StatsPeriodId } from '../types';

export interface PeriodSelectorProps {
  readonly value: StatsPeriodId;
  readonly onChange: (period: StatsPeriodId) => void;
  readonly from: string;
  readonly to: string;
}

const STEP_KEYS: Record<string, number> = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };

/**
 * The period choice: a radio group of four equal buttons over a thumb that
 * slides to the chosen one (arrow keys move the choice), with the range under it.
 */
export function PeriodSelector({ value, onChange, from, to }: PeriodSelectorProps) {
  const index = Math.max(0, statsPeriods.findIndex((period) => period.id === value));
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);

  const onKeyDown = (event: KeyboardEvent) => {
    const step = STEP_KEYS[event.key];
    if (step === undefined) return;
    event.preventDefault();
    const next = (index + step + statsPeriods.length) % statsPeriods.length;
    onChange(statsPeriods[next]!.id);
    buttons.current[next]?.focus();
  };

  return (
    <div className="flex w-full flex-col gap-2 sm:w-auto sm:min-w-[22rem]">
      <div
        role="radiogroup"
        aria-label="Период"
        className="kov-period-selector"
        style={{ '--period-count': statsPeriods.length, '--period-index': index } as CSSProperties}
        onKeyDown={onKeyDown}
      >
        <span aria-hidden="true" className="kov-period-selector-thumb" />
        {statsPeriods.map((period, position) => (
          <button
            key={period.id}
            ref={(element) => {
              buttons.current[position] = element;
            }}
            type="button"
            role="radio"
            aria-checked={period.id === value}
            tabIndex={period.id === value ? 0 : -1}
            onClick={() => onChange(period.id)}
            className={cx(
              'relative z-[1] whitespace-nowrap rounded-full px-2 py-1.5 text-[13px] font-semibold transition-colors duration-200 sm:px-3 sm:text-sm',
              period.id === value ? 'text-white' : 'text-ink hover:text-ink-strong',
            )}
          >
            {period.label}
          </button>
        ))}
      </div>
      <p className="flex justify-between gap-3 px-1 text-xs text-ink-soft">
        <span>Период</span>
        <span className="font-semibold text-ink-strong" data-period-range="">
          {formatRange(from, to)}
        </span>
      </p>
    </div>
  );
}

import { cx } from '../shared';

export interface TitleInputProps {
  readonly value: string;
  readonly onChange: (value: string) => void;
  readonly placeholder?: string;
  readonly className?: string;
}

/** A borderless single-line title field that cuts overflowing text short. */
export function TitleInput({ value, onChange, placeholder = 'Заголовок заметки', className }: TitleInputProps) {
  return (
    <input
      type="text"
      value={value}
      placeholder={placeholder}
      aria-label={placeholder}
      onChange={(event) => onChange(event.target.value)}
      className={cx('kov-title-input w-full truncate border-0 bg-transparent p-0 text-ink-strong outline-none placeholder:text-ink-soft', className)}
    />
  );
}

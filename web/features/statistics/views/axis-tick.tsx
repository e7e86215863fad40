// An axis tick label drawn as plain SVG text. The charting library's own
// label measures every new label in the page to wrap it at spaces to the
// axis width, which forces a layout of the whole page; the labels here (days,
// hours, counts, "19,5 тыс." with its no-break space) never wrap anyway.

/** What the chart passes to a tick label. */
export interface AxisTickProps {
  readonly x?: number | string;
  readonly y?: number | string;
  readonly textAnchor?: 'start' | 'middle' | 'end' | 'inherit';
  readonly verticalAnchor?: 'start' | 'middle' | 'end';
  readonly className?: string;
  readonly index?: number;
  readonly payload?: { readonly value?: unknown };
  readonly tickFormatter?: ((value: never, index: number) => string) | undefined;
}

// The baseline shift that puts the text's top, middle or bottom at y.
const BASELINE_SHIFT = { start: '0.71em', middle: '0.355em', end: '0' } as const;

/** A tick label of font size 11 in the ink colour: the formatted value at the tick's place. */
export function AxisTickLabel({ x, y, textAnchor = 'middle', verticalAnchor = 'end', className, index = 0, payload, tickFormatter }: AxisTickProps) {
  const value = payload?.value;
  const text = tickFormatter ? tickFormatter(value as never, index) : String(value ?? '');
  return (
    <text x={x} y={y} textAnchor={textAnchor} fontSize={11} fill="var(--color-ink)" className={`recharts-text ${className ?? ''}`}>
      <tspan x={x} dy={BASELINE_SHIFT[verticalAnchor]}>
        {text}
      </tspan>
    </text>
  );
}

/** The tick option of an axis: draws `AxisTickLabel`. */
export function axisTick(props: AxisTickProps) {
  return <AxisTickLabel {...props} />;
}

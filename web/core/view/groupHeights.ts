// The height a block group takes while the page skips drawing it: the group's
// last measured height, corrected by the blocks shown or hidden since, or an
// estimate from the measured groups for a group never drawn. This keeps the
// scroll height of a long note close to what drawing every group would give.

/** The height of a shown block until some group has been measured, in pixels. */
const FIRST_BLOCK_HEIGHT = 40;

interface GroupRecord {
  /** Blocks of the group that are shown (not hidden in a folded group). */
  shown: number;
  /** The height last measured while the group was drawn, and its shown blocks then. */
  measured: { height: number; shown: number } | null;
  /** The height the group is given while skipped. */
  intrinsic: number;
}

/**
 * Follows the heights of group elements and sets each one's intrinsic block
 * size. Measuring needs the page's resize observation; without it groups keep
 * the estimate.
 */
export class GroupHeights {
  private readonly records = new Map<HTMLElement, GroupRecord>();
  private readonly observer: ResizeObserver | null;
  private measuredHeight = 0;
  private measuredShown = 0;
  /** The height per shown block that the estimates were last made with. */
  private estimatedWith = FIRST_BLOCK_HEIGHT;

  constructor() {
    this.observer = typeof ResizeObserver === 'function' ? new ResizeObserver((entries) => this.measure(entries)) : null;
  }

  /** Sets how many blocks of the group are shown, starting to follow a new group; its intrinsic size follows. */
  setShown(element: HTMLElement, shown: number): void {
    let record = this.records.get(element);
    if (record === undefined) {
      record = { shown, measured: null, intrinsic: -1 };
      this.records.set(element, record);
      this.observer?.observe(element);
    }
    record.shown = shown;
    this.apply(element, record, this.estimate(record));
  }

  /** Stops following a group that left the page. */
  forget(element: HTMLElement): void {
    const record = this.records.get(element);
    if (record === undefined) return;
    this.unmeasure(record);
    this.records.delete(element);
    this.observer?.unobserve(element);
  }

  /** Stops every measurement. */
  disconnect(): void {
    this.observer?.disconnect();
    this.records.clear();
  }

  private blockHeight(): number {
    return this.measuredShown > 0 ? this.measuredHeight / this.measuredShown : FIRST_BLOCK_HEIGHT;
  }

  private estimate(record: GroupRecord): number {
    const perBlock = this.blockHeight();
    if (record.measured === null) return Math.round(record.shown * perBlock);
    return Math.max(0, record.measured.height + (record.shown - record.measured.shown) * perBlock);
  }

  private apply(element: HTMLElement, record: GroupRecord, height: number): void {
    if (height === record.intrinsic) return;
    record.intrinsic = height;
    element.style.setProperty('contain-intrinsic-block-size', `${height}px`);
  }

  private unmeasure(record: GroupRecord): void {
    if (record.measured === null) return;
    this.measuredHeight -= record.measured.height;
    this.measuredShown -= record.measured.shown;
    record.measured = null;
  }

  /** A group whose size differs from the one it is given while skipped is drawn: that is its measured height. */
  private measure(entries: ResizeObserverEntry[]): void {
    for (const entry of entries) {
      const element = entry.target as HTMLElement;
      const record = this.records.get(element);
      const height = entry.borderBoxSize?.[0]?.blockSize ?? entry.contentRect.height;
      if (record === undefined || Math.abs(height - record.intrinsic) < 0.01) continue;
      this.unmeasure(record);
      record.measured = { height, shown: record.shown };
      this.measuredHeight += height;
      this.measuredShown += record.shown;
      this.apply(element, record, height);
    }
    const perBlock = this.blockHeight();
    if (Math.abs(perBlock - this.estimatedWith) < 0.5) return;
    this.estimatedWith = perBlock;
    for (const [element, record] of this.records) if (record.measured === null) this.apply(element, record, this.estimate(record));
  }
}

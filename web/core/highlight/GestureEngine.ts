import type { DocPosition, DocRange } from '../model/types';

/** A point in viewport pixels. */
export interface ViewportPoint {
  x: number;
  y: number;
}

/** What a hit test finds under a point. */
export interface HitTestResult {
  position: DocPosition;
  affinity: 'before' | 'after';
}

/** Maps viewport points to document positions. */
export interface HitTestProvider {
  hitTest(point: ViewportPoint): HitTestResult | null | undefined;
}

/** The kind of stroke a gesture commits. */
export type GestureKind = 'highlightDraw' | 'highlightErase';

/** The state of the stroke under way, or the idle state. */
export interface GestureState {
  type: 'highlightDraw' | null;
  phase: 'idle' | 'active' | 'ended';
  startPosition: ViewportPoint;
  currentPosition: ViewportPoint;
  startDocumentPosition: DocPosition | null;
  currentDocumentPosition: DocPosition | null;
  startTimestamp: number;
}

/** The range and colour a stroke would highlight if it ended now. */
export interface GesturePreview {
  range: DocRange;
  attributes: { color: string };
}

/** Receives a finished stroke. */
export type GestureCommitHandler = (range: DocRange, kind: GestureKind, attributes: { color: string }) => void;

function idleState(): GestureState {
  return {
    type: null,
    phase: 'idle',
    startPosition: { x: 0, y: 0 },
    currentPosition: { x: 0, y: 0 },
    startDocumentPosition: null,
    currentDocumentPosition: null,
    startTimestamp: 0,
  };
}

/**
 * Turns pointer input of the highlight tool into strokes: a press on text
 * starts one, moves extend it, the release commits it (erasing while the
 * colour is "eraser") and the state returns to idle on the next turn.
 */
export class GestureEngine {
  private state: GestureState = idleState();
  private provider: HitTestProvider | null = null;
  private toolMode = 'default';
  private commitHandler: GestureCommitHandler | null = null;
  private color = 'yellow';
  private readonly previewListeners: Array<() => void> = [];

  setHitTestProvider(provider: HitTestProvider | null | undefined): void {
    this.provider = provider ?? null;
  }

  /** Any mode other than "highlight" also cancels the stroke under way. */
  setToolMode(mode: string): void {
    this.toolMode = mode;
    if (mode !== 'highlight') this.cancelGesture();
  }

  setHighlightColor(color: string): void {
    this.color = color;
  }

  /** Sets the one commit handler. */
  onCommit(handler: GestureCommitHandler): void {
    this.commitHandler = handler;
  }

  /** Adds a listener told whenever the preview may have changed. */
  onPreviewChange(listener: () => void): void {
    this.previewListeners.push(listener);
  }

  getPreviewState(): GesturePreview | null {
    const { type, startDocumentPosition, currentDocumentPosition } = this.state;
    if (type !== 'highlightDraw' || !startDocumentPosition || !currentDocumentPosition) return null;
    return { range: { anchor: startDocumentPosition, head: currentDocumentPosition }, attributes: { color: this.color } };
  }

  /** A copy of the gesture state. */
  getState(): GestureState {
    return { ...this.state, startPosition: { ...this.state.startPosition }, currentPosition: { ...this.state.currentPosition } };
  }

  pointerDown(point: ViewportPoint): void {
    const hit = this.provider?.hitTest(point);
    if (!hit || this.toolMode !== 'highlight') return;
    this.state = {
      type: 'highlightDraw',
      phase: 'active',
      startPosition: { ...point },
      currentPosition: { ...point },
      startDocumentPosition: hit.position,
      currentDocumentPosition: hit.position,
      startTimestamp: Date.now(),
    };
    this.notify();
  }

  pointerMove(point: ViewportPoint): void {
    if (this.state.phase !== 'active' || !this.provider) return;
    const hit = this.provider.hitTest(point);
    this.state = {
      ...this.state,
      currentPosition: { ...point },
      currentDocumentPosition: hit ? hit.position : this.state.currentDocumentPosition,
    };
    this.notify();
  }

  pointerUp(_point: ViewportPoint): void {
    const { type, startDocumentPosition, currentDocumentPosition } = this.state;
    if (type === 'highlightDraw' && startDocumentPosition && currentDocumentPosition) {
      const kind: GestureKind = this.color === 'eraser' ? 'highlightErase' : 'highlightDraw';
      this.commitHandler?.({ anchor: startDocumentPosition, head: currentDocumentPosition }, kind, { color: this.color });
    }
    const ended: GestureState = { ...this.state, phase: 'ended' };
    this.state = ended;
    this.notify();
    setTimeout(() => {
      // A new stroke started in the meantime keeps its own state.
      if (this.state === ended) this.state = idleState();
    }, 0);
  }

  cancelGesture(): void {
    this.state = idleState();
    this.notify();
  }

  private notify(): void {
    for (const listener of this.previewListeners) listener();
  }
}

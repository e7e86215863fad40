import { positionFromPoint } from '../view/positionMapping';
import type { HitTestProvider } from './GestureEngine';

/** The hit test of the editable element: the document position under a point, with affinity "after". */
export function editableHitTest(
  container: HTMLElement,
  getBlockEls: () => ReadonlyMap<string, HTMLElement>,
): HitTestProvider {
  return {
    hitTest(point) {
      const position = positionFromPoint(container, getBlockEls(), point.x, point.y);
      return position ? { position, affinity: 'after' } : null;
    },
  };
}

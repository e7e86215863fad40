// The highlight palette and its two fills: strong for highlights in the text,
// soft for the preview of a stroke under way.

import type { highlightColors } from '../model/schema';

type HighlightColor = (typeof highlightColors)[number];

const rgb: Record<HighlightColor, string> = {
  yellow: '255, 235, 59',
  green: '76, 175, 80',
  blue: '33, 150, 243',
  pink: '233, 30, 99',
  orange: '255, 152, 0',
};

function channels(color: string): string {
  return Object.hasOwn(rgb, color) ? rgb[color as HighlightColor] : rgb.yellow;
}

/** The fill of a highlight drawn in the text; unknown names get the yellow fill. */
export function highlightFillStrong(color: string): string {
  return `rgba(${channels(color)}, 0.35)`;
}

/** The fill of a stroke's preview; unknown names get the yellow fill. */
export function highlightFillSoft(color: string): string {
  return `rgba(${channels(color)}, 0.20)`;
}

import type { ModelMeta } from './types';

function metaText(meta: ModelMeta, field: string): string {
  const value = meta[field];
  return typeof value === 'string' ? value.trim() : '';
}

/** "model · кэш": the first non-blank of `model`, `name`, `id`, then "кэш" for a cached answer; empty when neither. */
export function modelMetaLabel(meta: ModelMeta | null | undefined): string {
  if (!meta) return '';
  const parts: string[] = [];
  const model = ['model', 'name', 'id'].map((field) => metaText(meta, field)).find((text) => text !== '');
  if (model) parts.push(model);
  if (meta.cached === true) parts.push('кэш');
  return parts.join(' · ');
}

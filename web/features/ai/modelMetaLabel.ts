import type { ModelMeta } from './types';

function metaText(meta: ModelMeta, field: string): string {
  const value = meta[field];
  return typeof value === 'string' ? value.trim() : '';
}

// The service's own models, which analyse on the server with no outside help.
const LOCAL_MODEL = /^kov-local(?:-|$)/;

/**
 * "model · кэш": the first non-blank of `model`, `name`, `id` ("Локальный
 * анализ" for the service's own models), then "кэш" for a cached answer;
 * empty when neither.
 */
export function modelMetaLabel(meta: ModelMeta | null | undefined): string {
  if (!meta) return '';
  const parts: string[] = [];
  const model = ['model', 'name', 'id'].map((field) => metaText(meta, field)).find((text) => text !== '');
  if (model) parts.push(LOCAL_MODEL.test(model) ? 'Локальный анализ' : model);
  if (meta.cached === true) parts.push('кэш');
  return parts.join(' · ');
}

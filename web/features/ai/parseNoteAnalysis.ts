import { ENTITY_TYPES, type EntityType } from '../records';
import type { ModelMeta, NoteAnalysis, SuggestedEntity } from './types';

type Loose = Record<string, unknown>;

function isObject(value: unknown): value is Loose {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function trimmedOrNull(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const trimmed = value.trim();
  return trimmed === '' ? null : trimmed;
}

function textList(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  for (const item of value) {
    const text = trimmedOrNull(item);
    if (text !== null) seen.add(text);
  }
  return [...seen];
}

function entityType(value: unknown): EntityType {
  return ENTITY_TYPES.includes(value as EntityType) ? (value as EntityType) : 'other';
}

function suggestedEntities(value: unknown): SuggestedEntity[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const result: SuggestedEntity[] = [];
  for (const item of value) {
    if (!isObject(item)) continue;
    const name = trimmedOrNull(item.name);
    if (name === null) continue;
    const type = entityType(item.type);
    const key = `${type}:${name.toLowerCase()}`;
    if (seen.has(key)) continue;
    seen.add(key);
    result.push({ name, type, reason: trimmedOrNull(item.reason) });
  }
  return result;
}

/**
 * Reads the service's analysis leniently: texts trimmed, blank ones dropped,
 * lists de-duplicated in order, unknown entity types read as `other`. Anything
 * that is not an object, or an object with nothing usable, gives null.
 */
export function parseNoteAnalysis(value: unknown): NoteAnalysis | null {
  if (!isObject(value)) return null;
  const analysis: NoteAnalysis = {
    summary: trimmedOrNull(value.summary),
    keywords: textList(value.keywords),
    reflectionQuestions: textList(value.reflectionQuestions),
    suggestedEntities: suggestedEntities(value.suggestedEntities),
    moodInsight: trimmedOrNull(value.moodInsight),
    modelMeta: isObject(value.modelMeta) ? (value.modelMeta as ModelMeta) : null,
  };
  const empty =
    analysis.summary === null &&
    analysis.keywords.length === 0 &&
    analysis.reflectionQuestions.length === 0 &&
    analysis.suggestedEntities.length === 0 &&
    analysis.moodInsight === null &&
    analysis.modelMeta === null;
  return empty ? null : analysis;
}

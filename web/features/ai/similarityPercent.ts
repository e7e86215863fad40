/** A similarity from 0 to 1 as a whole percent: "87%". */
export function similarityPercent(similarity: number): string {
  return `${Math.round(similarity * 100)}%`;
}

import { describe, expect, it } from 'vitest';
import { backupTimeText } from './BackupControl';

describe('backupTimeText', () => {
  it.each([
    [null, 'Копий ещё нет'],
    ['not a time', 'Копий ещё нет'],
  ])('%s reads as "%s"', (iso, text) => {
    expect(backupTimeText(iso)).toBe(text);
  });

  it('names the last copy by its local day and time', () => {
    const iso = new Date(2027, 0, 5, 8, 15).toISOString();
    expect(backupTimeText(iso)).toBe('Последняя копия: 5 янв. 2027 в 08:15');
  });
});

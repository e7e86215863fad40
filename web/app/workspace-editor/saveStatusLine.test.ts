import { OFFLINE_SAVE_TEXT, saveStatusLine } from './saveStatusLine';

test.each([
  ['a blank new note says nothing', { dirty: false, saving: false, trouble: null, everSaved: false }, null],
  ['typing', { dirty: true, saving: false, trouble: null, everSaved: true }, 'Сохраняем…'],
  ['a save on its way', { dirty: false, saving: true, trouble: null, everSaved: false }, 'Сохраняем…'],
  ['saved', { dirty: false, saving: false, trouble: null, everSaved: true }, 'Сохранено'],
  ['no server, even while typing on', { dirty: true, saving: true, trouble: { kind: 'offline' } as const, everSaved: true }, OFFLINE_SAVE_TEXT],
  ['a refused save names the reason', { dirty: true, saving: false, trouble: { kind: 'refused', message: 'Заметка слишком большая.' } as const, everSaved: true }, 'Не сохранено: Заметка слишком большая.'],
])('%s', (_name, facts, line) => {
  expect(saveStatusLine(facts)).toBe(line);
});

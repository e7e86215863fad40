import { collectLinkedNotes } from './linkedNotes';
import { modelMetaLabel } from './modelMetaLabel';
import { noteLinkInput } from './noteLink';
import { documentCharacterCount, documentWordCount, formatDuration, readingSeconds, sessionSeconds } from './noteStats';
import { parseNoteAnalysis } from './parseNoteAnalysis';
import { describeAiError } from './describeAiError';
import { visibleSuggestedEntities } from './suggestedEntities';
import { shouldRequerySimilar, suggestionKey, suggestionText } from './suggestionText';
import { docOf, noteLink, para, run } from './test-fixtures';
import { AiClientError } from '../../api';
import { pluralRu, type Entity } from '../records';

describe('parseNoteAnalysis', () => {
  it.each<[string, unknown]>([
    ['null', null],
    ['an array', [{ summary: 'x' }]],
    ['a string', 'summary'],
    ['an object with nothing usable', { summary: '  ', keywords: 'a', suggestedEntities: [{ name: ' ' }], modelMeta: [1] }],
  ])('gives null for %s', (_name, value) => {
    expect(parseNoteAnalysis(value)).toBeNull();
  });

  it('reads a full answer leniently', () => {
    expect(
      parseNoteAnalysis({
        summary: '  Кратко о главном. ',
        keywords: [' сон ', 'сон', '', 7, 'работа', 'Сон'],
        reflectionQuestions: 'not a list',
        suggestedEntities: [
          { name: ' Анна ', type: 'person', reason: ' упомянута ' },
          { name: 'анна', type: 'person', reason: 'повтор' },
          { name: 'Анна', type: 'book' },
          { name: 'Город', type: 'movie', reason: '' },
          { name: '' },
          'Проект',
          ['x'],
        ],
        moodInsight: 42,
        modelMeta: { model: 'local', cached: true },
      }),
    ).toEqual({
      summary: 'Кратко о главном.',
      keywords: ['сон', 'работа', 'Сон'],
      reflectionQuestions: [],
      suggestedEntities: [
        { name: 'Анна', type: 'person', reason: 'упомянута' },
        { name: 'Анна', type: 'book', reason: null },
        { name: 'Город', type: 'other', reason: null },
      ],
      moodInsight: null,
      modelMeta: { model: 'local', cached: true },
    });
  });

  it('keeps an answer whose only content is the model line', () => {
    expect(parseNoteAnalysis({ modelMeta: {} })).toMatchObject({ summary: null, keywords: [], modelMeta: {} });
  });
});

describe('counts of the details panel', () => {
  it.each<[string, ReturnType<typeof docOf>, number, number]>([
    ['an empty document', docOf(''), 0, 0],
    ['words across blocks', docOf('  один  два ', 'три'), 3, 15],
    ['a word whose letters carry different marks', docOf(para([run('по'), run('лу', { type: 'bold' }), run('жирное', { type: 'italic' }), run(' слово')])), 2, 16],
    ['a full stop right after a note link', docOf(para([run('см. '), run('План', noteLink('note-2')), run('. Дальше')])), 3, 16],
    ['child blocks are not counted', docOf(para('верх', [para('низ')])), 1, 4],
  ])('%s', (_name, document, words, characters) => {
    expect(documentWordCount(document)).toBe(words);
    expect(documentCharacterCount(document)).toBe(characters);
  });

  it.each<[number, string]>([
    [1, 'слово'],
    [3, 'слова'],
    [11, 'слов'],
    [12, 'слов'],
    [14, 'слов'],
    [21, 'слово'],
    [22, 'слова'],
    [0, 'слов'],
  ])('%i takes "%s"', (count, form) => {
    expect(pluralRu(count, 'слово', 'слова', 'слов')).toBe(form);
  });

  it.each<[number, string]>([
    [0, '0 сек'],
    [59, '59 сек'],
    [60, '1 мин'],
    [90, '2 мин'],
    [3569, '59 мин'],
    [3599, '1 ч'],
    [3600, '1 ч'],
    [3660, '1 ч 1 мин'],
    [7290, '2 ч 2 мин'],
  ])('formatDuration(%i) is %s', (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text);
  });

  it.each<[number, number]>([
    [0, 0],
    [1, 1],
    [200, 60],
    [201, 61],
  ])('reading %i words takes %i s', (words, seconds) => {
    expect(readingSeconds(words)).toBe(seconds);
  });

  it('the session never runs backwards and rounds to whole seconds', () => {
    expect(sessionSeconds(10_000, 9_000)).toBe(0);
    expect(sessionSeconds(10_000, 12_600)).toBe(3);
  });
});

describe('collectLinkedNotes', () => {
  const entities: Entity[] = [
    { id: 'note-a', name: 'Из сущности', type: 'note' },
    { id: 'book-1', name: 'Книга', type: 'book' },
    { id: '  ', name: 'Пустой id', type: 'note' },
    { id: 'note-self', name: 'Я', type: 'note' },
  ];

  it('takes note entities first, then note links in block order with children, each id once', () => {
    const document = docOf(
      para([run('ссылка', noteLink('note-a', 'Из текста')), run(' и '), run('Текст ссылки', noteLink(' note-b '))]),
      para('родитель', [para([run('вложенная', noteLink('note-c', '  '))])]),
      para([run('сама', noteLink('note-self')), run('', noteLink('note-d'))]),
    );
    expect([...collectLinkedNotes(document, entities, 'note-self')]).toEqual([
      ['note-a', 'Из сущности'],
      ['note-b', 'Текст ссылки'],
      ['note-c', 'вложенная'],
      ['note-d', 'Без названия'],
    ]);
  });
});

describe('visibleSuggestedEntities', () => {
  const book = { name: 'Война и мир', type: 'book' as const, reason: null };

  it.each<[string, Entity[], string[], number]>([
    ['a book the note holds without a category is hidden', [{ id: 'e1', name: 'война  и мир', type: 'book' }], [], 0],
    ['a book the note holds under a category has another key and stays', [{ id: 'e1', name: 'Война и мир', type: 'book', categoryId: 'books' }], [], 1],
    ['a handled key is hidden', [], ['book:война и мир'], 0],
    ['a new book stays', [], [], 1],
  ])('%s', (_name, noteEntities, handled, shown) => {
    expect(visibleSuggestedEntities([book, { ...book, name: 'ВОЙНА И МИР' }], noteEntities, new Set(handled))).toHaveLength(shown);
  });
});

describe('modelMetaLabel', () => {
  it.each<[unknown, string]>([
    [null, ''],
    [{}, ''],
    [{ model: '  ', name: ' kov-local ', id: 'x' }, 'Локальный анализ'],
    [{ model: 'kov-local-1', cached: true }, 'Локальный анализ · кэш'],
    [{ model: 'kov-localish' }, 'kov-localish'],
    [{ model: 'm', cached: true }, 'm · кэш'],
    [{ id: 'only-id', cached: 'yes' }, 'only-id'],
    [{ cached: true }, 'кэш'],
  ])('%j gives "%s"', (meta, label) => {
    expect(modelMetaLabel(meta as Record<string, unknown> | null)).toBe(label);
  });
});

describe('describeAiError', () => {
  it.each<[string, unknown, string]>([
    ['an abort', new DOMException('The operation was aborted.', 'AbortError'), 'AI-операция отменена.'],
    ['a service message', new AiClientError('Сервис недоступен', { statusCode: 503 }), 'Сервис недоступен'],
    ['a blank message', new Error('   '), 'Не удалось выполнить AI-операции.'],
    ['something that is not an error', 'boom', 'Не удалось выполнить AI-операции.'],
  ])('%s', (_name, error, text) => {
    expect(describeAiError(error)).toBe(text);
  });
});

describe('linking a similar note', () => {
  it.each<[string, string]>([
    ['  План  ', 'План'],
    ['', 'Без названия'],
    ['   ', 'Без названия'],
  ])('the title %j links as %j, never as a blank name', (title, name) => {
    expect(noteLinkInput({ noteId: 'note-x', title, similarity: 0.5 })).toEqual({ id: 'note-x', name, type: 'note' });
  });
});

describe('suggestionText', () => {
  it('joins top-level blocks by line feeds and normalises whitespace', () => {
    const document = docOf(
      para([run('  Первая\t\tстрока '), run('  вторая', { type: 'bold' })], [para('вложенный блок')]),
      '',
      '',
      '',
      para('Дальше\r\nтекст \f\v конец  '),
    );
    expect(suggestionText(document)).toBe('Первая строка вторая\n\nДальше\nтекст конец');
  });

  it('gives an empty text for no document', () => {
    expect(suggestionText(null)).toBe('');
  });
});

describe('shouldRequerySimilar', () => {
  const base = 'слово '.repeat(20).trim();
  const words = (n: number) => ' ж'.repeat(n);
  const chars = (n: number) => 'ж'.repeat(n);
  it.each<[string, string | null, string, boolean]>([
    ['no previous text', null, base, true],
    ['an empty previous text', '', base, true],
    ['the same text', base, base, false],
    ['159 characters appended', base, base + chars(159), false],
    ['160 characters appended', base, base + chars(160), true],
    ['23 words appended', base, base + words(23), false],
    ['24 words appended', base, base + words(24), true],
    ['79 characters changed inside', base + chars(100), 'x' + base + chars(20), false],
    ['80 characters changed inside', base + chars(100), 'x' + base + chars(19), true],
    ['11 words removed inside', base, 'слово '.repeat(9).trim() + 'ж'.repeat(66), false],
    ['12 words removed inside', base, 'слово '.repeat(8).trim() + 'ж'.repeat(72), true],
  ])('%s', (_name, previous, next, expected) => {
    expect(shouldRequerySimilar(previous, next)).toBe(expected);
  });
});

it('suggestionKey joins the open note and the suggested note', () => {
  expect(suggestionKey('note-a', 'note-b')).toBe('note-a::note-b');
  expect(suggestionKey(null, 'note-b')).toBe('::note-b');
});

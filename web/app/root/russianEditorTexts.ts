import type { EditorTexts } from '../../editor-ui/context';
import { russianCalloutDescriptions, russianCalloutLabels, russianMarkLabels } from '../../editor-ui/menus';
import { pluralRu } from '../../lib/records';

/** The editor interface's texts in Russian, as the application shows them. */
export const russianEditorTexts: EditorTexts = Object.freeze({
  placeholder: 'Начните писать…',
  workAreaPlaceholder: 'Начните писать…',
  linkToNote: 'Ссылка на заметку',
  linkedNote: 'Связанная заметка',
  openNote: 'Открыть заметку',
  untitledNote: 'Без названия',
  formatting: 'Оформление',
  blockType: 'Тип блока',
  callout: 'Выноска',
  saved: 'Сохранено',
  unsaved: 'Есть несохранённые изменения',
  storageOffline: 'Нет связи с хранилищем',
  markLabels: russianMarkLabels,
  blockTypeLabels: { Text: 'Текст', 'Heading 1': 'Заголовок 1', 'Heading 2': 'Заголовок 2', 'Heading 3': 'Заголовок 3', Checklist: 'Список задач' },
  highlightLabels: { yellow: 'Жёлтый', green: 'Зелёный', blue: 'Голубой', pink: 'Розовый', orange: 'Оранжевый' },
  calloutLabels: russianCalloutLabels,
  calloutDescriptions: russianCalloutDescriptions,
  foldedSize: (blocks: number) => `${blocks} ${pluralRu(blocks, 'блок', 'блока', 'блоков')}`,
});

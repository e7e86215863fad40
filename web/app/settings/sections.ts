import type { ComponentType } from 'react';
import { AttachmentsSection } from './AttachmentsSection';
import { DataSection } from './DataSection';
import { ReminderSection } from './ReminderSection';
import { TemplatesSection } from './TemplatesSection';

/** One section of the settings panel: a heading and the component below it. */
export interface SettingsSection {
  readonly id: string;
  readonly title: string;
  readonly Component: ComponentType;
}

/**
 * The panel's sections in the order they are shown. A feature that has
 * settings of its own adds one entry here, with its component in a file of
 * its own in this folder.
 */
export const SETTINGS_SECTIONS: readonly SettingsSection[] = [
  { id: 'data', title: 'Данные', Component: DataSection },
  { id: 'attachments', title: 'Вложения', Component: AttachmentsSection },
  { id: 'reminder', title: 'Напоминание', Component: ReminderSection },
  { id: 'templates', title: 'Шаблоны', Component: TemplatesSection },
];

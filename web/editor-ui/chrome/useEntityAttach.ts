import { useCallback, useMemo, useState } from 'react';
import type { EntityLinkInput } from '../../lib/records';
import type { ContextMenuItem } from '../menus';
import type { EditorEntityBinding } from './bindings';

export interface EntityAttach {
  readonly contextMenuItems: readonly ContextMenuItem[];
  readonly entityPickerOpen: boolean;
  handleCloseEntityPicker(): void;
  handleAttachEntity(input: EntityLinkInput): void;
}

const NO_ITEMS: readonly ContextMenuItem[] = Object.freeze([]);

/**
 * The editor's "Добавить сущность" entry: with a binding, one menu row that
 * opens the entity picker; attaching adds the entity and closes the picker
 * when it was added. Without a binding there is no row and no picker.
 */
export function useEntityAttach(binding: EditorEntityBinding | undefined): EntityAttach {
  const [open, setOpen] = useState(false);
  const bound = binding !== undefined;
  const contextMenuItems = useMemo<readonly ContextMenuItem[]>(
    () => (bound ? [{ id: 'attach-entity', label: 'Добавить сущность', icon: '◌', onSelect: () => setOpen(true) }] : NO_ITEMS),
    [bound],
  );
  const handleCloseEntityPicker = useCallback(() => setOpen(false), []);
  const onAddEntity = binding?.onAddEntity;
  const handleAttachEntity = useCallback(
    (input: EntityLinkInput) => {
      if (onAddEntity?.(input)) setOpen(false);
    },
    [onAddEntity],
  );
  return { contextMenuItems, entityPickerOpen: bound && open, handleCloseEntityPicker, handleAttachEntity };
}

import { memo, useEffect, useState } from 'react';
import { EntityCatalogPanel } from '../../features/entities';
import { TrashPanel } from '../../features/trash';
import { useSettingsRequests } from '../command-palette';
import { NotesPanel } from '../notes-list/NotesPanel';
import { SettingsPanel } from '../settings';
import { useAuthController } from '../session';
import { cx, userInitials } from '../shared';
import type { NotesWorkspaceController } from './controller';
import { useNotesWorkspaceSelector } from './controllerStore';
import { InterfaceFlagList } from './InterfaceFlagList';

type Pane = 'content' | 'settings';

function Avatar({ user }: { user: { avatarUrl?: string | null } & Parameters<typeof userInitials>[0] }) {
  return user.avatarUrl ? (
    <img src={user.avatarUrl} alt="" className="h-9 w-9 rounded-full object-cover" />
  ) : (
    <span aria-hidden="true" className="kov-avatar flex h-9 w-9 items-center justify-center rounded-full text-xs font-semibold">
      {userInitials(user)}
    </span>
  );
}

function entitiesState(controller: NotesWorkspaceController) {
  const { workspace } = controller;
  return {
    currentEntities: controller.activeEntities,
    allEntities: workspace.allKnownEntities,
    entityCategories: workspace.entityCategories,
    entityNoteIds: workspace.entityNoteIds,
    activeEntityFilter: controller.activeEntityFilter,
    onAddEntity: workspace.addEntityLink,
    onRemoveEntity: workspace.removeEntityLink,
    onCreateCategory: workspace.createEntityCategory,
    onFilterEntity: controller.handleFilterByEntity,
    onClearEntityFilter: controller.clearEntityFilter,
    isFilterActive: controller.isEntityFilterActive,
    onClose: controller.closeLeftDrawer,
    touchLayout: controller.touchLayout,
  };
}
type EntitiesState = ReturnType<typeof entitiesState>;

/** The entities tab, kept as it was while the sidebar is closed. */
function EntitiesPane() {
  const props = useNotesWorkspaceSelector((controller, previous: EntitiesState | undefined) =>
    !(controller.leftDrawerOpen && controller.leftDrawerView === 'entities') && previous !== undefined ? previous : entitiesState(controller),
  );
  return <EntityCatalogPanel {...props} showHeader={false} />;
}

/** The trash tab, read afresh each time it is shown. */
function TrashPane() {
  const restore = useNotesWorkspaceSelector((controller) => controller.handleRestoreFromTrash);
  return <TrashPanel onRestore={restore} />;
}

/**
 * The left sidebar: a content pane (header with statistics and close, the
 * three tabs, the tab's body, the account button) and a settings pane, one
 * visible at a time. Closed, it is hidden and inert; it slides in 300 ms.
 */
export const WorkspaceDrawer = memo(function WorkspaceDrawer() {
  const { user } = useAuthController();
  const state = useNotesWorkspaceSelector((controller, previous: DrawerState | undefined) => {
    const next = drawerState(controller);
    // While closed only the open state itself matters; the rest stays as shown.
    return !next.open && previous !== undefined ? { ...previous, open: false } : next;
  });
  const [pane, setPane] = useState<Pane>('content');
  useEffect(() => {
    if (!state.open) setPane('content');
  }, [state.open]);
  useSettingsRequests(() => setPane('settings'));

  const name = user ? user.displayName || user.name || user.email : '';
  const subtitle = user && (user.displayName || user.name) && user.email ? user.email : 'Аккаунт Kov';
  const notesTab = state.filterActive ? 'Заметки · фильтр' : 'Заметки';
  const entitiesTab = state.entityCount > 0 ? `Сущности · ${state.entityCount}` : 'Сущности';

  return (
    <aside
      className={cx('kov-drawer fixed inset-y-0 left-0 z-[400] flex flex-col', state.touchLayout && 'kov-drawer-touch', state.open && 'kov-drawer-open')}
      aria-label="Сайдбар"
      aria-hidden={!state.open}
      inert={!state.open || undefined}
      data-drawer-open={state.open}
    >
      <div className={cx('kov-drawer-pane', pane === 'content' && 'kov-drawer-pane-shown')} aria-hidden={pane !== 'content'} inert={pane !== 'content' || undefined}>
        <div className="flex items-center gap-2 px-4">
          <span className="font-display text-lg font-semibold text-ink-strong">Kov</span>
          <button type="button" title="Сегодня (Alt+T)" onClick={state.openToday} className="kov-today-button ml-auto">
            Сегодня
          </button>
          <button
            type="button"
            aria-label="Открыть статистику"
            title="Статистика"
            onClick={() => void state.openStatistics()}
            className="kov-round-button"
          >
            <span aria-hidden="true">▦</span>
          </button>
          <button type="button" aria-label="Закрыть сайдбар" title="Закрыть" onClick={state.close} className="kov-round-button">
            <span aria-hidden="true">✕</span>
          </button>
        </div>
        <div role="tablist" aria-label="Разделы сайдбара" className="kov-drawer-tabs mx-4 mt-3 grid grid-cols-3 gap-1 rounded-full p-1">
          {(
            [
              ['notes', notesTab],
              ['entities', entitiesTab],
              ['trash', 'Корзина'],
            ] as const
          ).map(([view, label]) => (
            <button
              key={view}
              type="button"
              role="tab"
              id={`kov-drawer-tab-${view}`}
              aria-selected={state.view === view}
              aria-controls="kov-drawer-body"
              onClick={() => state.setView(view)}
              className={cx('kov-drawer-tab', state.view === view && 'kov-drawer-tab-active')}
            >
              {label}
            </button>
          ))}
        </div>
        <div
          id="kov-drawer-body"
          role="tabpanel"
          aria-labelledby={`kov-drawer-tab-${state.view}`}
          className="kov-drawer-body mt-3 min-h-0 flex-1 overflow-y-auto px-4 pb-3"
        >
          {state.view === 'notes' ? <NotesPanel /> : state.view === 'entities' ? <EntitiesPane /> : <TrashPane />}
        </div>
        {user ? (
          <button
            type="button"
            aria-pressed={pane === 'settings'}
            onClick={() => setPane('settings')}
            className="kov-account-button mx-3 flex items-center gap-3 rounded-2xl px-3 py-2 text-left"
          >
            <Avatar user={user} />
            <span className="min-w-0 flex-1">
              <span className="block truncate text-sm font-semibold text-ink-strong">{name}</span>
              <span className="block truncate text-[11px] text-ink-soft">{subtitle}</span>
            </span>
            <span aria-hidden="true">⚙</span>
          </button>
        ) : null}
      </div>
      {user ? (
        <div className={cx('kov-drawer-pane', pane === 'settings' && 'kov-drawer-pane-shown')} aria-hidden={pane !== 'settings'} inert={pane !== 'settings' || undefined}>
          <div className="flex items-center gap-2 px-4">
            <button
              type="button"
              aria-label={`Настройки ${name}: вернуться к списку`}
              title="Вернуться к списку"
              onClick={() => setPane('content')}
              className="flex min-w-0 flex-1 items-center gap-3 rounded-2xl text-left"
            >
              <Avatar user={user} />
              <span className="min-w-0">
                <span className="block font-display text-base font-semibold text-ink-strong">Настройки</span>
                <span className="block truncate text-[11px] text-ink-soft">{name}</span>
              </span>
            </button>
            <button type="button" aria-label="Закрыть настройки" title="Закрыть настройки" onClick={() => setPane('content')} className="kov-round-button">
              <span aria-hidden="true">✕</span>
            </button>
          </div>
          <div className="mt-4 min-h-0 flex-1 overflow-y-auto px-2">
            <InterfaceFlagList />
            <SettingsPanel />
          </div>
          <button
            type="button"
            onClick={() => void state.logout()}
            className="mx-4 mt-3 h-10 rounded-full border border-border-dim text-sm font-semibold text-ink hover:bg-surface-2"
          >
            Выйти
          </button>
        </div>
      ) : null}
    </aside>
  );
});

function drawerState(controller: NotesWorkspaceController) {
  return {
    open: controller.leftDrawerOpen,
    view: controller.leftDrawerView,
    touchLayout: controller.touchLayout,
    filterActive: controller.activeEntityFilter !== null,
    entityCount: controller.activeEntities.length,
    setView: controller.setLeftDrawerView,
    close: controller.closeLeftDrawer,
    openStatistics: controller.handleOpenStatistics,
    openToday: controller.handleOpenToday,
    logout: controller.handleLogout,
  };
}
type DrawerState = ReturnType<typeof drawerState>;

/** The translucent layer over the workspace while the sidebar is open; a click closes it. */
export const DrawerScrim = memo(function DrawerScrim() {
  const { open, close } = useNotesWorkspaceSelector((controller) => ({ open: controller.leftDrawerOpen, close: controller.closeLeftDrawer }));
  if (!open) return null;
  return <div className="kov-drawer-scrim fixed inset-0 z-[390]" aria-hidden="true" onClick={close} />;
});

import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { placeFloatingMenu } from './floatingPlacement';
import { InterfaceFlagList } from './InterfaceFlagList';

export interface InterfaceSettingsMenuProps {
  readonly open: boolean;
  readonly anchor?: HTMLElement | null;
  readonly position?: { x: number; y: number } | null;
  readonly onClose: () => void;
  readonly onLogout?: () => void;
}

/** The floating interface-settings menu on the page body: the flags in dense form and, with a logout action, "Выйти". */
export function InterfaceSettingsMenu({ open, anchor = null, position = null, onClose, onLogout }: InterfaceSettingsMenuProps) {
  const menu = useRef<HTMLDivElement | null>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);

  useLayoutEffect(() => {
    if (!open || menu.current === null) return;
    const rect = menu.current.getBoundingClientRect();
    const anchorRect = anchor?.getBoundingClientRect() ?? null;
    setPlace(
      placeFloatingMenu({ width: rect.width, height: rect.height }, { width: window.innerWidth, height: window.innerHeight }, position, anchorRect),
    );
  }, [open, anchor, position]);

  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!menu.current?.contains(target) && !anchor?.contains(target)) onClose();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    document.addEventListener('pointerdown', onPointerDown, true);
    document.addEventListener('keydown', onKeyDown);
    return () => {
      document.removeEventListener('pointerdown', onPointerDown, true);
      document.removeEventListener('keydown', onKeyDown);
    };
  }, [open, anchor, onClose]);

  if (!open) return null;
  return createPortal(
    <div
      ref={menu}
      role="menu"
      aria-label="Настройки интерфейса"
      className="kov-floating-menu fixed z-[700] rounded-2xl border border-border-dim bg-paper p-1.5 shadow-[var(--app-shadow-lift)]"
      style={{ width: 'min(15.5rem, calc(100vw - 1rem))', left: place?.left ?? 8, top: place?.top ?? 8, visibility: place === null ? 'hidden' : undefined }}
    >
      <InterfaceFlagList variant="menu" />
      {onLogout ? (
        <>
          <div role="separator" className="my-1 h-px bg-border-dim" />
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              onClose();
              onLogout();
            }}
            className="block w-full rounded-xl px-2 py-1.5 text-left text-sm font-semibold text-ink hover:bg-surface-2"
          >
            Выйти
          </button>
        </>
      ) : null}
    </div>,
    document.body,
  );
}

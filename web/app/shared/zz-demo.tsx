import { createRoot } from 'react-dom/client';
import { ModalSheet } from './ModalSheet';
import { Button } from '../../editor-ui/controls';
import { Badge } from './Badge';

export function mount(touch: boolean) {
  const host = document.createElement('div');
  document.body.append(host);
  createRoot(host).render(
    <ModalSheet
      touchLayout={touch}
      touchDragToClose
      onClose={() => {}}
      header={<div className="px-6 pt-5 pb-3"><h2 className="app-display text-lg font-semibold text-ink-strong">Новая сущность</h2><p className="text-sm text-ink-soft">Добавьте книгу, проект или человека</p></div>}
      body={<div className="flex flex-col gap-3 px-6 py-2"><input className="h-10 rounded-xl border border-border-dim bg-surface px-3" placeholder="Название" /><div className="flex gap-2"><Badge>книга</Badge><Badge variant="blue">проект</Badge><Badge variant="green">человек</Badge></div></div>}
      footer={<div className="flex justify-end gap-2 px-6 pt-3 pb-5"><Button variant="outline">Отмена</Button><Button variant="default">Сохранить</Button></div>}
    />,
  );
}

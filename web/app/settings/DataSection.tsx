import { ExportControl } from './ExportControl';

/** "Данные": the way out of Kov (and, below it, the ways in and the copies). */
export function DataSection() {
  return (
    <div className="flex flex-col gap-3">
      <ExportControl />
    </div>
  );
}

export { summarizeText } from './summarize';
export { clearCollapse, collapseGroupRoot, toggleCollapse } from './toggleCollapse';

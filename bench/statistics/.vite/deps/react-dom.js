import { t as require_react_dom } from "./react-dom-BOmfPcuv.js";
export default require_react_dom();
